/*
 * Draws two ring charts side by side, one for entities and one for records, from the figures of a
 * workspace overview. The constructor gets each chart group and passes it with its palette to
 * _group(), which builds a title and then either a no-data text or a ring with a legend. Ring and
 * legend choose a slice's colour by the same index rule, so they agree. The widgets are built
 * once, in the constructor.
 */
#include "screens/workspaces/workspace_overview_charts.h"

#include "styling/material_colors.h"
#include "widgets/flow_layout.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

// The static list is built on the first call and shared afterwards, so the returned reference
// stays valid. Colours are picked by position, so a new order recolours the slices.
const QList<QColor> &WorkspaceOverviewCharts::entityPalette() {
    static const QList<QColor> palette{MaterialColors::blue.primary(), MaterialColors::green.primary(),
                                       MaterialColors::orange.primary(), MaterialColors::purple.primary()};
    return palette;
}

const QList<QColor> &WorkspaceOverviewCharts::recordPalette() {
    static const QList<QColor> palette{MaterialColors::teal.primary(), MaterialColors::red.primary(),
                                       MaterialColors::indigo.primary(), MaterialColors::amber.shade(700),
                                       MaterialColors::pink.primary()};
    return palette;
}

WorkspaceOverviewCharts::WorkspaceOverviewCharts(const WorkspaceOverview &overview, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overviewCharts"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(_group(entityChartGroup(overview), entityPalette(), "entityGroup"), 1);
    row->addWidget(_group(recordChartGroup(overview), recordPalette(), "recordGroup"), 1);
}

QWidget *WorkspaceOverviewCharts::_group(const OverviewChartGroup &group, const QList<QColor> &palette, const char *name) {
    auto *box = new QWidget(this);
    box->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *title = new QLabel(group.title, box);
    title->setObjectName(QStringLiteral("groupTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold; color: #424242;"));
    layout->addWidget(title);
    // With a total of zero no slice would have an angle to draw, so a text takes the place of both
    // ring and legend.
    if (group.total == 0) {
        auto *none = new QLabel(QStringLiteral("暂无数据"), box);
        none->setObjectName(QStringLiteral("noData"));
        none->setAlignment(Qt::AlignCenter);
        // The same 150 pixels as the chart view, which keeps the two groups level when only one
        // has data.
        none->setMinimumHeight(150);
        none->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 13px;"));
        layout->addWidget(none);
        layout->addStretch(1);
        return box;
    }
    auto *series = new QPieSeries();
    // Both sizes are shares of the chart's area: a hole of 0.45 in a pie of 0.9 makes the ring
    // half as thick as its radius.
    series->setHoleSize(0.45);
    series->setPieSize(0.9);
    for (const OverviewSlice &s : group.slices) {
        auto *slice = series->append(s.name, qreal(s.count));
        // The remainder keeps at() in range for an index beyond the palette: with four colours,
        // index 5 takes the colour at 1.
        slice->setColor(palette.at(s.colourIndex % palette.size()));
        slice->setBorderColor(Qt::white);
        // A slice without a label stays unmarked in the ring, but its legend entry below is still
        // made.
        slice->setLabelVisible(bool(s.label));
        if (s.label) {
            slice->setLabel(*s.label);
            slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
            slice->setLabelColor(Qt::white);
            QFont font = slice->labelFont();
            font.setPixelSize(11);
            font.setBold(true);
            slice->setLabelFont(font);
        }
    }
    auto *chart = new QChart();
    // The chart takes ownership of the series and the view that of the chart, so all of them go
    // when the box is deleted.
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *view = new QChartView(chart, box);
    view->setObjectName(QStringLiteral("chartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(150);
    view->setInteractive(false);
    // A picture, nothing to do with the keyboard: no Tab stop.
    view->setFocusPolicy(Qt::NoFocus);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(view);

    auto *legend = new QWidget(box);
    legend->setObjectName(QStringLiteral("legend"));
    auto *flow = new FlowLayout(10, 4, true, legend);
    for (const OverviewSlice &s : group.slices) {
        auto *entry = new QLabel(legend);
        entry->setObjectName(QStringLiteral("legendEntry"));
        entry->setTextFormat(Qt::RichText);
        const QColor colour = palette.at(s.colourIndex % palette.size());
        // The entry is rich text, so a name such as "a<b" has to be escaped or it would be read as
        // markup. Passing both values in one arg() call keeps a "%1" inside the name from being
        // replaced.
        entry->setText(QStringLiteral("<span style=\"color:%1\">●</span> %2").arg(colour.name(), s.legendText().toHtmlEscaped()));
        // The label's own text is markup, so the plain text and the colour are kept as properties
        // for reading back.
        entry->setProperty("legendText", s.legendText());
        entry->setProperty("legendColour", colour);
        entry->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
        flow->addWidget(entry);
    }
    layout->addWidget(legend);
    // Takes up the spare height, so the content stays at the top when the other group is taller.
    layout->addStretch(1);
    return box;
}
