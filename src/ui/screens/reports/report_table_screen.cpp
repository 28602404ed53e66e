/*
 * Shows a finished report as one wide table with a summary band and an export button. The page is
 * built once, in the constructor, around a constant table held by shared pointer. The model reads
 * cells from it on demand, the delegate reads them back through the model's roles and paints them,
 * and the export makes its CSV text from the same table, so view and export agree. The four
 * screens at the end differ in the kind they pass and in how their values are packed into the
 * common data.
 */
#include "screens/reports/report_table_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "exporting/export_service.h"
#include "services/auth_service.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The switch has no default label, so a compiler can warn when a new kind lacks a tint. The blue
// after it is for a value outside the enumerators.
MaterialSwatch tintOf(RecordReportTable::Kind kind) {
    switch (kind) {
    case RecordReportTable::Kind::sales: return MaterialColors::blue;
    case RecordReportTable::Kind::returns: return MaterialColors::red;
    case RecordReportTable::Kind::purchases: return MaterialColors::green;
    case RecordReportTable::Kind::totalSales: return MaterialColors::purple;
    }
    return MaterialColors::blue;
}

// Values are matched by position: the two doubles and the two dates sit side by side, so swapping
// a pair would still compile and give wrong totals or a reversed range. Taking `v` by value lets
// the lists be moved on instead of copied.
ReportTableData fromCustomers(CustomerReportTableValues v) {
    return {std::move(v.records), std::move(v.customers), std::move(v.products), v.totalQuantity, v.totalAmount,
            std::move(v.selectedProduct), v.selectedCustomerId, v.startDate, v.endDate, std::move(v.customerModels)};
}

// Suppliers and their id go into the same positions that customers take above. The data itself
// does not say which it holds; the kind passed beside it does.
ReportTableData fromSuppliers(SupplierReportTableValues v) {
    return {std::move(v.records), std::move(v.suppliers), std::move(v.products), v.totalQuantity, v.totalAmount,
            std::move(v.selectedProduct), v.selectedSupplierId, v.startDate, v.endDate, std::move(v.supplierModels)};
}

} // namespace

// --- model ------------------------------------------------------------------------------------

ReportTableModel::ReportTableModel(std::shared_ptr<const RecordReportTable> table, QObject *parent)
    : QAbstractTableModel(parent), _table(std::move(table)), _columns(_table->columns()) {}

// A valid parent means a cell, and cells of a flat table have no children, so both counts are 0
// there, as Qt expects of a table model.
int ReportTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : _table->rowCount(); }
int ReportTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_columns.size()); }

// Shared by the cells, through ForegroundRole, and by the figures in the summary band, so a tone
// looks the same in both places.
QColor ReportTableModel::toneColour(RecordReportTable::Tone tone) {
    switch (tone) {
    case RecordReportTable::Tone::plain: return QColor(0x21, 0x21, 0x21);
    case RecordReportTable::Tone::blue: return MaterialColors::blue.shade(700);
    case RecordReportTable::Tone::red: return MaterialColors::red.shade(700);
    case RecordReportTable::Tone::green: return MaterialColors::green.shade(700);
    }
    return Qt::black;
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _table->rowCount())
        return {};
    // Views ask for many more roles than these, such as font, alignment and decoration. Turning
    // them away here avoids fetching a cell for an answer that would be empty anyway. A new role
    // must be added to this test as well as to the switch.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != ToneRole && role != BoldRole &&
        role != BadgeRole)
        return {};
    // Nothing is cached: one call fetches the cell for one role. Painting a plain cell asks for
    // four roles and a badge for five, so the cost of `cell()` is multiplied by that.
    const RecordReportTable::Cell cell = _table->cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole: return cell.text;
    case Qt::ForegroundRole: return toneColour(cell.tone);
    // Stored as an int; the delegate casts it back to a Tone.
    case ToneRole: return int(cell.tone);
    case BoldRole: return cell.bold;
    case BadgeRole: return cell.badge;
    }
    return {};
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headings get nothing, as the view hides them. `value()` gives an empty string for a
    // section out of range instead of failing.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return _columns.value(section);
    return {};
}

// --- delegate ---------------------------------------------------------------------------------

void ReportTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The view uses one painter for many cells, so the font, pen and render hint set here must be
    // undone by the `restore()` at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(option.rect, (option.state & QStyle::State_MouseOver) ? MaterialColors::grey.shade(200)
                                                                              : QColor(Qt::white));
    const QString text = index.data(Qt::DisplayRole).toString();
    const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
    QFont font = option.font;
    font.setBold(index.data(ReportTableModel::BoldRole).toBool());
    painter->setFont(font);
    // The 12 pixels on the left equal the heading's `padding-left`, which keeps text and headings
    // in line. Change both together.
    const QRect inner = option.rect.adjusted(12, 0, -12, 0);
    if (index.data(ReportTableModel::BadgeRole).toBool()) {
        QFont small = option.font;
        small.setPixelSize(12);
        painter->setFont(small);
        // The text gets 8 pixels on either side: 24 pixels of text make a badge 40 wide.
        const int width = QFontMetrics(small).horizontalAdvance(text) + 16;
        // The badge is 22 high and its corner radius of 11 is half of that, which gives round
        // ends. In a row of 48 starting at y = 0 the integer centre is 23, so the badge runs from
        // 12 to 34.
        const QRectF badge(inner.left(), option.rect.center().y() - 11, width, 22);
        QPainterPath path;
        path.addRoundedRect(badge, 11, 11);
        const auto tone = RecordReportTable::Tone(index.data(ReportTableModel::ToneRole).toInt());
        // A tone other than green gets the red background and border, while the text keeps the
        // colour of its own tone.
        const MaterialSwatch swatch = tone == RecordReportTable::Tone::green ? MaterialColors::green : MaterialColors::red;
        painter->fillPath(path, swatch.shade(50));
        painter->setPen(QPen(swatch.shade(300), 1));
        painter->drawPath(path);
        painter->setPen(colour);
        painter->drawText(badge, Qt::AlignCenter, text);
    } else {
        painter->setPen(colour);
        // The text is shortened with the same font it is drawn in, bold included, or it could
        // overrun the cell. A column narrower than the 24 pixels of margin would make the width
        // negative, hence the lower limit of 0.
        painter->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(inner.width(), 0)));
    }
    painter->setPen(MaterialColors::grey.shade(300));
    // This line along the bottom edge stands in for the view's grid, which is switched off.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// The width is measured in bold whether or not the cell is bold, so a bold figure fits too. Of the
// 40 extra pixels, 24 are the margins used in painting and 16 are spare, enough for a badge's
// padding. Text of 100 pixels gives 140; text of 400 would give 440, is held to 320 and gets
// shortened when painted.
QSize ReportTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QFont font = option.font;
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 40;
    return {qBound(80, width, 320), 48};
}

// --- screen -----------------------------------------------------------------------------------

ReportTableScreen::ReportTableScreen(RecordReportTable::Kind kind, ReportTableData data, Clock clock, QWidget *parent)
    : QWidget(parent), _table(std::make_shared<const RecordReportTable>(kind, std::move(data))), _clock(std::move(clock)) {
    // Runs in the body because it reads `_table`, which the initialisers must have set first.
    _build();
}

// Stacks the title bar, the hint, then either summary and table or the empty state, and the
// footer. The model and the view exist only when there are rows: for an empty table `model()` and
// `tableView()` return null.
void ReportTableScreen::_build() {
    setObjectName(QStringLiteral("reportTableScreen"));
    setAutoFillBackground(true);
    const MaterialSwatch tint = tintOf(_table->kind());
    const QColor light = tint.shade(50);
    const QColor dark = tint.shade(700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_table->title(), this);
    auto *exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setIcon(appBarIcon("share", 24));
    exportButton->setIconSize(QSize(24, 24));
    exportButton->setToolTip(QStringLiteral("导出"));
    exportButton->setAutoRaise(true);
    exportButton->setCursor(Qt::PointingHandCursor);
    // A click handler cannot await, so the export task is handed to `detached` with the prefix for
    // its failure text. Naming `this` as context ends the connection with the screen.
    connect(exportButton, &QToolButton::clicked, this, [this] { detached(exportToCSV(), QStringLiteral("导出失败: ")); });
    bar->addTrailingWidget(exportButton);
    layout->addWidget(bar);

    auto *hint = new QFrame(this);
    hint->setObjectName(QStringLiteral("hintBand"));
    // The name selector keeps the background on the frame itself; a bare rule would pass down to
    // the labels inside.
    hint->setStyleSheet(QStringLiteral("#hintBand { background: %1; }").arg(light.name()));
    auto *hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(16, 8, 16, 8);
    auto *hintIcon = new QLabel(hint);
    hintIcon->setPixmap(MaterialIcons::icon("info", dark, 18).pixmap(18, 18));
    auto *hintText = new QLabel(QStringLiteral("横向和纵向滑动可查看完整表格，点击右上角图标可导出CSV/PDF文件"), hint);
    hintText->setObjectName(QStringLiteral("hintText"));
    hintText->setWordWrap(true);
    hintText->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(dark.name()));
    hintRow->addWidget(hintIcon);
    hintRow->addWidget(hintText, 1);
    layout->addWidget(hint);

    if (_table->rowCount() > 0) {
        auto *band = new QFrame(this);
        band->setObjectName(QStringLiteral("summaryBand"));
        band->setStyleSheet(QStringLiteral("#summaryBand { background: %1; }").arg(light.name()));
        auto *row = new QHBoxLayout(band);
        row->setContentsMargins(16, 10, 16, 10);
        const QList<RecordReportTable::Figure> figures = _table->summary();
        for (int i = 0; i < figures.size(); ++i) {
            auto *column = new QVBoxLayout();
            column->setSpacing(2);
            auto *label = new QLabel(figures.at(i).label, band);
            label->setObjectName(QStringLiteral("summaryLabel%1").arg(i));
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
            auto *value = new QLabel(figures.at(i).value, band);
            value->setObjectName(QStringLiteral("summaryValue%1").arg(i));
            value->setAlignment(Qt::AlignCenter);
            value->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 700;")
                                     .arg(ReportTableModel::toneColour(figures.at(i).tone).name()));
            column->addWidget(label);
            column->addWidget(value);
            // Equal stretch gives the figures equal widths, whatever the length of their texts.
            row->addLayout(column, 1);
        }
        layout->addWidget(band);

        _model = new ReportTableModel(_table, this);
        _view = new QTableView(this);
        _view->setObjectName(QStringLiteral("reportTable"));
        _view->setModel(_model);
        // A view does not take ownership of its delegate, so the view is given as parent to delete
        // it.
        _view->setItemDelegate(new ReportTableDelegate(_view));
        _view->setMouseTracking(true);
        _view->setShowGrid(false);
        _view->setSelectionMode(QAbstractItemView::NoSelection);
        _view->setFocusPolicy(Qt::NoFocus);
        _view->setFrameShape(QFrame::NoFrame);
        _view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        _view->verticalHeader()->hide();
        _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Fixed rows of 48, the same height `sizeHint` reports, spare the view from measuring
        // rows.
        _view->verticalHeader()->setDefaultSectionSize(48);
        // Widths from the headings and a sample of rows, never from every row.
        _view->horizontalHeader()->setResizeContentsPrecision(200);
        _view->verticalHeader()->setResizeContentsPrecision(200);
        _view->horizontalHeader()->setFixedHeight(44);
        _view->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { background: %1; color: %2; font-weight: 700; border: none;"
                           " border-bottom: 1px solid #E0E0E0; padding-left: 12px; }")
                .arg(light.name(), dark.name()));
        _view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        _view->horizontalHeader()->setStretchLastSection(true);
        // Must come after the model, delegate, sample size and heading style are set, as the
        // widths depend on them. The loop then raises narrow columns: a width of 80 becomes 90,
        // while 320 stays.
        _view->resizeColumnsToContents();
        for (int c = 0; c < _model->columnCount(); ++c)
            _view->setColumnWidth(c, qMax(_view->columnWidth(c), 90));
        layout->addWidget(_view, 1);
    } else {
        auto *empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("emptyState"));
        auto *column = new QVBoxLayout(empty);
        column->addStretch(1);
        auto *icon = new QLabel(empty);
        icon->setObjectName(QStringLiteral("emptyIcon"));
        icon->setPixmap(MaterialIcons::icon("table_chart", MaterialColors::grey.shade(400), 72).pixmap(72, 72));
        icon->setAlignment(Qt::AlignCenter);
        auto *text = new QLabel(_table->emptyText(), empty);
        text->setObjectName(QStringLiteral("emptyText"));
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: #757575; font-size: 16px;"));
        column->addWidget(icon);
        column->addSpacing(12);
        column->addWidget(text);
        column->addStretch(1);
        // Takes the stretch the table would have had, so the footer stays at the bottom here too.
        layout->addWidget(empty, 1);
    }
    layout->addWidget(new FooterWidget(this));
}

// The lambda captures nothing, and above all not `this`: the table, user name and clock are passed
// as arguments. Making the text therefore does not touch the widget.
ExportText ReportTableScreen::textForExport() const {
    // The user name is read anew on every export. The table is never changed once made: the
    // writing thread reads it beside the view.
    return ExportText::of([](const std::shared_ptr<const RecordReportTable> &table, const std::optional<QString> &username,
                             const Clock &clock) { return table->csvText(username, clock); },
                          _table, AuthService::instance().getCurrentUsername(), _clock);
}

QCoro::Task<> ReportTableScreen::exportToCSV() {
    // The argument is evaluated before the options are shown, so the export carries the user name
    // from that moment, not from when an option is picked.
    co_await ExportService::showExportOptions(_table->baseName(), this, textForExport());
}

SalesTableScreen::SalesTableScreen(CustomerReportTableValues values, Clock clock, QWidget *parent)
    : ReportTableScreen(RecordReportTable::Kind::sales, fromCustomers(std::move(values)), std::move(clock), parent) {}

ReturnsTableScreen::ReturnsTableScreen(CustomerReportTableValues values, Clock clock, QWidget *parent)
    : ReportTableScreen(RecordReportTable::Kind::returns, fromCustomers(std::move(values)), std::move(clock), parent) {}

// The one screen fed from suppliers, hence the other conversion; the rest of the page is the same.
PurchaseTableScreen::PurchaseTableScreen(SupplierReportTableValues values, Clock clock, QWidget *parent)
    : ReportTableScreen(RecordReportTable::Kind::purchases, fromSuppliers(std::move(values)), std::move(clock), parent) {}

// Takes the same values as the sales screen; the kind alone makes the table and its tint differ.
TotalSalesTableScreen::TotalSalesTableScreen(CustomerReportTableValues values, Clock clock, QWidget *parent)
    : ReportTableScreen(RecordReportTable::Kind::totalSales, fromCustomers(std::move(values)), std::move(clock), parent) {}
