#pragma once

#include "models/workspace.h"
#include "reports/overview_chart_slices.h"

#include <QColor>
#include <QList>
#include <QWidget>

// The two ring charts of a workspace's data overview side by side: entities and records, each
// with its title ("实体 (13)"), the chart (or "暂无数据" when its total is 0) and a wrapping
// legend of the shown kinds. Touching a chart does nothing.
class WorkspaceOverviewCharts : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceOverviewCharts(const WorkspaceOverview &overview, QWidget *parent = nullptr);

    // The fixed palettes of the two groups.
    static const QList<QColor> &entityPalette();
    static const QList<QColor> &recordPalette();

private:
    QWidget *_group(const OverviewChartGroup &group, const QList<QColor> &palette, const char *name);
};
