/*
 * Shows one party's statement as a flat table, as two section tables, or as a tree of days, and
 * lets the user change its order, date range and layout. _start() builds the widgets, paints them
 * once and starts a load; each load ends in _applyLoad(), which stores the rows, raises
 * _rowsVersion and calls _refresh(). The handlers change a field and then refresh, and they fetch
 * again only when the range or order changed. _refreshContent() compares _rowsVersion with the
 * version each layout was last filled with, so switching layouts does not refill one that is still
 * current.
 */
#include "views/statements/statement_screen.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/page_guard.h"
#include "exporting/export_service.h"
#include "services/app_style_service.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/statements/statement_delegate.h"
#include "views/statements/statement_group_model.h"
#include "views/statements/statement_table_model.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/spread_columns.h"
#include "widgets/lists/summary_strip.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"
#include "widgets/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace StatementView;
using namespace RecordScreenParts;

namespace {

// Used both to style the flat tables and by fitHeight() to work out their full height, so the two
// must stay the same number.
constexpr int kRowHeight = 34;
constexpr int kGroupRowHeight = 30;

// name() gives "#rrggbb" and drops the alpha, so translucent fills have to be written as rgba()
// instead.
QString statementCss(const QColor &colour) { return colour.name(); }

// Widths are listed in column order, so entry i belongs to header section i. Callers pass the
// model's own columns() right after setContent(), which keeps the two in step.
void applyColumnWidths(QHeaderView *header, const QList<StatementColumn> &columns) {
    QList<int> widths;
    for (StatementColumn column : columns)
        widths << width(column);
    spreadColumns(header, widths);
}

// A table shown at its full height inside the separated layout's scrolling column.
void fitHeight(QTableView *table) {
    const int rows = table->model() ? table->model()->rowCount() : 0;
    // Five rows give 5 * 34 = 170 px, plus the header, the frame at top and bottom, and the
    // horizontal scroll bar when it is showing. The height is fixed, so this has to run again
    // whenever the number of rows changes.
    const int height = table->horizontalHeader()->sizeHint().height() + rows * kRowHeight + 2 * table->frameWidth() +
                       (table->horizontalScrollBar()->isVisible() ? table->horizontalScrollBar()->height() : 0);
    table->setFixedHeight(height);
}

// The chip starts without text; _refreshContent() writes the count when it fills the section
// tables. The 30 in rgba() is out of 255, a tint of about 12%.
QLabel *countChip(const QColor &colour, QWidget *parent) {
    QColor fill = colour;
    fill.setAlphaF(0.12);
    auto *chip = plainLabel(QString(),
                           QStringLiteral("background: rgba(%1,%2,%3,30); color: %4; border-radius: 10px;"
                                          " padding: 2px 10px; font-size: 12px;")
                               .arg(colour.red())
                               .arg(colour.green())
                               .arg(colour.blue())
                               .arg(statementCss(colour)),
                           parent);
    return chip;
}

} // namespace

// Only stores what it is given. The widgets come into being in _start(), so nothing that refreshes
// may run before that.
StatementScreen::StatementScreen(QString partyName, StatementLook look, Clock clock, DateRangeOpener openDateRange,
                                 QWidget *parent)
    : QWidget(parent), _partyName(std::move(partyName)), _look(std::move(look)), _clock(std::move(clock)),
      _openDateRange(dateRangeOpenerOr(std::move(openDateRange))) {
    setObjectName(_look.objectName);
}

StatementScreen::~StatementScreen() = default;

// The order matters: _refresh() writes to widgets that _buildView() creates. The task from
// fetchAllRecords() is dropped on purpose, as a QCoro task starts at once and runs on without its
// handle.
void StatementScreen::_start() {
    _buildView();
    _refresh();
    fetchAllRecords();
}

// ---- data --------------------------------------------------------------------------------

QCoro::Task<> StatementScreen::fetchAllRecords() {
    // The load works on the range and order as they are now; a later change starts its own.
    const std::optional<DayRange> range = _dateRange;
    const bool descending = _sortDescending;
    // The action is a named local, so the captured range and order live in this coroutine's frame
    // until the awaited load is over. The load number it receives goes to _load() and is what
    // _applyLoad() hands to _state.finish().
    const std::function<QCoro::Task<>(quint64)> action = [this, range, descending](quint64 load) {
        return _load(load, range, descending);
    };
    co_await runRecordsLoad(this, _state, QStringLiteral("加载数据失败: "), [this] { _refresh(); }, action);
}

void StatementScreen::_applyLoad(quint64 load, QList<Json> rows, QList<Product> products, QList<Employee> employees,
                                 std::optional<DayRange> range) {
    // Comes before every assignment, so a load that finish() turns down leaves rows, products and
    // summary as they were.
    if (!_state.finish(load))
        return;
    _products = std::move(products);
    _employees = std::move(employees);
    // Must read the rows before the next line moves them away.
    calculateSummary(rows);
    _records = std::move(rows);
    // The range these rows were loaded with. It can differ from _dateRange, which changes as soon
    // as the user picks and before the new rows arrive.
    _rangeOfRows = range;
    // Has to rise before _refresh(); otherwise _refreshContent() would take the filled layouts for
    // current and go on showing the old rows.
    ++_rowsVersion;
    _refresh();
}

QList<StatementRows::DateGroup> StatementScreen::groupRecordsByDate() const {
    return StatementRows::groupByDate(_records);
}

// The rows on screen are not reordered here. Only the button changes at once, and the new order
// arrives with the load.
void StatementScreen::toggleSortOrder() {
    _sortDescending = !_sortDescending;
    _refreshActions();
    fetchAllRecords();
}

// Needs no load, because both layouts are built from the same _records.
void StatementScreen::toggleViewMode() {
    _viewMode = _viewMode == QLatin1String("unified") ? QStringLiteral("separated") : QStringLiteral("unified");
    _refresh();
}

void StatementScreen::toggleGroupByDate() {
    _groupByDate = !_groupByDate;
    // Open states are seeded only while none are remembered, so switching grouping off and on
    // keeps what the user opened. With five days the first three start open and the other two
    // closed; with no rows nothing is seeded.
    if (_groupByDate && _expandedDates.isEmpty()) {
        const QList<StatementRows::DateGroup> groups = groupRecordsByDate();
        for (int i = 0; i < groups.size(); ++i)
            _expandedDates.insert(groups.at(i).label, i < 3);
    }
    _refresh();
}

QCoro::Task<> StatementScreen::selectDateRange() {
    // The screen may be destroyed while the picker is open, so the guard is taken before the wait
    // and tested before any member is touched. An empty choice leaves the range alone and starts
    // no load.
    const PageGuard self(this);
    const std::optional<DayRange> chosen =
        co_await pickRecordRange(_openDateRange, this, _dateRange, MaterialColors::blue.primary(), _clock);
    if (!self || !chosen)
        co_return;
    _dateRange = chosen;
    // Shows the new range in the date bar at once, while the rows of the earlier load are still
    // there.
    _refresh();
    fetchAllRecords();
}

void StatementScreen::clearDateRange() {
    _dateRange.reset();
    _refresh();
    fetchAllRecords();
}

QCoro::Task<> StatementScreen::exportData() {
    co_await ExportService::showExportOptions(_partyName + QStringLiteral("_对账单"), this, textForExport());
}

QString StatementScreen::formatDate(const QString &text) { return StatementRows::formatDate(text); }
QString StatementScreen::formatNumber(const Json &value) { return StatementRows::formatNumber(value); }

// ---- view --------------------------------------------------------------------------------

void StatementScreen::_buildView() {
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so. The class name in the selector keeps the grey from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("StatementScreen { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_partyName + QStringLiteral("的对账单"), this);
    _sortButton = actionButton(QStringLiteral("sortOrderButton"), bar);
    connect(_sortButton, &QToolButton::clicked, this, [this] { toggleSortOrder(); });
    bar->addTrailingWidget(_sortButton);
    _viewModeButton = actionButton(QStringLiteral("viewModeButton"), bar);
    connect(_viewModeButton, &QToolButton::clicked, this, [this] { toggleViewMode(); });
    bar->addTrailingWidget(_viewModeButton);
    _groupButton = actionButton(QStringLiteral("groupByDateButton"), bar);
    connect(_groupButton, &QToolButton::clicked, this, [this] { toggleGroupByDate(); });
    bar->addTrailingWidget(_groupButton);
    auto *exportButton = actionButton(QStringLiteral("exportButton"), bar);
    _exportButton = exportButton;
    exportButton->setToolTip(QStringLiteral("导出"));
    // The export icon is set here and again on each style change, because _refreshActions() only
    // enables or disables that button. The other three get their icons there.
    const auto paintExport = [exportButton] {
        exportButton->setIcon(appBarIcon("share"));
    };
    paintExport();
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, exportButton, paintExport);
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, [this] { _refreshActions(); });
    connect(exportButton, &QToolButton::clicked, this, [this] { exportData(); });
    bar->addTrailingWidget(exportButton);
    layout->addWidget(bar);

    layout->addWidget(_buildDateBar());
    layout->addWidget(padded(_buildSummaryCard(), 12, 8, 12, 8, this));
    layout->addWidget(buildInfoStrip(MaterialColors::blue, QString(), &_infoText, this));
    layout->addWidget(_buildHeaderLine());
    layout->addWidget(divider(this));

    // Fills _pages, so it must run before its area is added below. The stretch of 1 gives that
    // area the height the fixed bands leave over.
    _buildContent();
    layout->addWidget(_pages.area, 1);
    layout->addWidget(new FooterWidget(this));
}

QWidget *StatementScreen::_buildDateBar() {
    auto *bar = band(QStringLiteral("dateRangeBar"), MaterialColors::blue.shade(50), this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(iconLabel(MaterialIcons::icon("date_range", MaterialColors::blue.shade(700), 22), 22, bar));
    const DateBox box = buildDateBox(QStringLiteral("dateRangeBox"), MaterialColors::blue.shade(200), bar);
    box.box->onClick = [this] { selectDateRange(); };
    connect(box.clear, &QToolButton::clicked, this, [this] { clearDateRange(); });
    // Kept so that _refresh() can write the current range into it through showRange().
    _dateBox = box;
    row->addWidget(box.box, 1);
    return bar;
}

QWidget *StatementScreen::_buildSummaryCard() {
    const QColor iconColour = MaterialColors::blue.shade(800);
    const bool supplier = _look.party == StatementRows::Counterparty::supplier;
    const SummaryCard card = RecordScreenParts::buildSummaryCard(
        MaterialColors::blue, supplier ? MaterialIcons::icon("business", iconColour, 20) : MaterialIcons::icon("person", iconColour, 20),
        _partyName, MaterialColors::blue.shade(700), this);
    // Folding changes only the card, so the summary alone is refreshed and the tables are left as
    // they are.
    connect(card.toggle, &QToolButton::clicked, this, [this] {
        _isSummaryExpanded = !_isSummaryExpanded;
        _refreshSummary();
    });
    _summaryCard = card;
    _strip = card.strip;
    return card.card;
}

QWidget *StatementScreen::_buildHeaderLine() {
    const ListHeading heading =
        buildListHeading(badgeLetter(_partyName), _look.headerTitle, MaterialColors::blue.primary(), this);
    _countChip = heading.countChip;
    return heading.line;
}

void StatementScreen::_buildContent() {
    // Runs first because the pages built below take the stack it returns as their parent.
    _pages =
        buildContentPages(MaterialColors::blue.primary(), MaterialIcons::icon("receipt_long", MaterialColors::grey.shade(400), 64), this);
    const ContentPages &pages = _pages;
    _content = pages.stack;
    _content->setObjectName(QStringLiteral("statementContent"));
    _loadingPage = pages.loading;
    _emptyPage = pages.empty;
    _emptyHint = pages.emptyHint;
    connect(pages.failed, &LoadStateView::retryRequested, this, [this] { fetchAllRecords(); });

    _unifiedModel = new StatementTableModel(this);
    _unifiedTable = new QTableView(_content);
    _unifiedTable->setObjectName(QStringLiteral("unifiedTable"));
    _unifiedTable->setModel(_unifiedModel);
    styleTable(_unifiedTable, MaterialColors::blue.shade(50), kRowHeight);
    _content->addWidget(_unifiedTable);

    _separatedPage = new QScrollArea(_content);
    _separatedPage->setObjectName(QStringLiteral("separatedTables"));
    _separatedPage->setWidgetResizable(true);
    _separatedPage->setFrameShape(QFrame::NoFrame);
    auto *sections = new QWidget();
    auto *sectionsLayout = new QVBoxLayout(sections);
    sectionsLayout->setContentsMargins(12, 8, 12, 8);
    sectionsLayout->setSpacing(12);
    // Builds one section (heading, count chip, table and model) and stores the four pointers
    // through its reference parameters. The members are therefore set only after the call, and the
    // object names are given after it.
    const auto section = [&](Section kind, QWidget *&host, QLabel *&count, QTableView *&table, StatementTableModel *&model) {
        host = new QWidget(sections);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        auto *heading = new QHBoxLayout();
        const QColor colour = sectionColour(kind);
        heading->addWidget(iconLabel(
            kind == Section::payment ? MaterialIcons::icon("account_balance_wallet", colour, 18) : MaterialIcons::icon("shopping_cart", colour, 18), 18, host));
        heading->addWidget(plainLabel(sectionTitle(kind),
                                     QStringLiteral("color: %1; font-size: 14px; font-weight: bold;").arg(statementCss(colour)), host));
        heading->addStretch();
        count = countChip(kind == Section::payment ? MaterialColors::blue.primary() : MaterialColors::green.primary(), host);
        heading->addWidget(count);
        column->addLayout(heading);
        model = new StatementTableModel(this);
        table = new QTableView(host);
        table->setModel(model);
        // fitHeight() shows each table in full, so the vertical scrolling is left to the
        // surrounding scroll area.
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        styleTable(table, kind == Section::payment ? MaterialColors::blue.shade(50) : MaterialColors::green.shade(50), kRowHeight);
        column->addWidget(table);
        sectionsLayout->addWidget(host);
    };
    section(Section::business, _businessSection, _businessCount, _businessTable, _businessModel);
    _businessTable->setObjectName(QStringLiteral("businessTable"));
    _businessSection->setObjectName(QStringLiteral("businessSection"));
    _businessCount->setObjectName(QStringLiteral("businessCount"));
    section(Section::payment, _paymentSection, _paymentCount, _paymentTable, _paymentModel);
    _paymentTable->setObjectName(QStringLiteral("paymentTable"));
    _paymentSection->setObjectName(QStringLiteral("paymentSection"));
    _paymentCount->setObjectName(QStringLiteral("paymentCount"));
    // Takes up spare height below the sections, so short ones stay at the top instead of spreading
    // out.
    sectionsLayout->addStretch();
    // The scroll area takes ownership of the container, which was created without a parent.
    _separatedPage->setWidget(sections);
    _content->addWidget(_separatedPage);

    _groupModel = new StatementGroupModel(this);
    _groupTree = new QTreeView(_content);
    _groupTree->setObjectName(QStringLiteral("groupedTree"));
    _groupTree->setModel(_groupModel);
    _groupTree->setItemDelegate(new StatementDelegate(_groupTree, kGroupRowHeight));
    _groupTree->setRootIsDecorated(false);
    _groupTree->setIndentation(0);
    // A single click already toggles a day in the handler below; expanding on double click too
    // would add another toggle.
    _groupTree->setExpandsOnDoubleClick(false);
    _groupTree->setSelectionMode(QAbstractItemView::NoSelection);
    _groupTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _groupTree->setFocusPolicy(Qt::NoFocus);
    _groupTree->setMouseTracking(true);
    _groupTree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _groupTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _groupTree->header()->setStretchLastSection(true);
    _groupTree->setStyleSheet(QStringLiteral("QTreeView { background: white; border: none; }"
                                             "QHeaderView::section { background: %1; color: #424242; font-weight: bold;"
                                             " padding: 6px 8px; border: none; border-bottom: 1px solid #E0E0E0; }")
                                  .arg(statementCss(MaterialColors::blue.shade(50))));
    // Only top-level day rows react to clicks. Records, headings and titles have a valid parent
    // and are ignored.
    connect(_groupTree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (index.parent().isValid() || RowKind(index.data(KindRole).toInt()) != RowKind::day)
            return;
        _groupTree->setExpanded(index, !_groupTree->isExpanded(index));
    });
    // Only days have children, so index.row() is a day's row here. These signals also fire when
    // _showGroups() opens days, and then write back the value just read.
    connect(_groupTree, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { _setExpanded(_groupModel->label(index.row()), true); });
    connect(_groupTree, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { _setExpanded(_groupModel->label(index.row()), false); });
    _content->addWidget(_groupTree);
}

// States are kept by date label and not by row, so a day that moves from first to last when the
// order flips stays open.
void StatementScreen::_setExpanded(const QString &label, bool open) {
    _expandedDates.insert(label, open);
}

// Repaints everything from the current fields and starts no load, so it can be called at any time
// after _buildView().
void StatementScreen::_refresh() {
    _refreshActions();
    showRange(_dateBox, _dateRange, QStringLiteral("选择日期范围"));
    _infoText->setText(_groupByDate ? _look.groupedNotice : _look.flatNotice);
    _countChip->setText(countText(_state, _records.size()));
    _refreshSummary();
    _refreshContent();
}

void StatementScreen::_refreshActions() {
    const QColor fg = appBarIconColour();
    _sortButton->setIcon(MaterialIcons::sortOrderIcon(_sortDescending, fg, 22));
    // This tooltip names the order now in force, whereas the two below name what a click will do.
    _sortButton->setToolTip(_sortDescending ? QStringLiteral("最新在前") : QStringLiteral("最早在前"));
    // Any value other than "unified" counts as separated, here and in _refreshContent().
    const bool unified = _viewMode == QLatin1String("unified");
    _viewModeButton->setIcon(unified ? MaterialIcons::icon("view_agenda", fg, 22) : MaterialIcons::icon("view_stream", fg, 22));
    _viewModeButton->setToolTip(unified ? QStringLiteral("切换到分组视图") : QStringLiteral("切换到统一视图"));
    _groupButton->setIcon(_groupByDate ? MaterialIcons::icon("calendar_view_day", fg, 22) : MaterialIcons::icon("view_list", fg, 22));
    _groupButton->setToolTip(_groupByDate ? QStringLiteral("取消日期分组") : QStringLiteral("按日期分组"));
    // What an export writes is one complete load: none is offered before the first is in (a
    // later load keeps the rows on screen, and they export as loaded).
    _exportButton->setEnabled(!_state.loading() || _rowsVersion > 0);
}

void StatementScreen::_refreshSummary() {
    showSummaryExpanded(_summaryCard, MaterialColors::blue, _isSummaryExpanded);
    _strip->setItems(shownFigures(_state, _summaryItems()));
}

void StatementScreen::_refreshContent() {
    // Rows a later load failed to replace stay under the failure line.
    _pages.failureBar->showFailureOrHide(_state.failureOverRows(_records.size()));
    // Returns without touching _filledVersion. The next load that brings rows has a higher
    // version, so each layout is filled again when it is shown.
    if (_records.isEmpty()) {
        // No rows: the spinner, the failure or the empty statement, as the load state says.
        showContent(_pages, nullptr, _state, 0, _dateRange ? _look.emptyRangeHint : _look.emptyHint);
        return;
    }
    const bool separated = _viewMode != QLatin1String("unified");
    // Keyed by model, not by layout: both grouped layouts fill the one tree, so the tree is
    // current only for the rows and the grouping it was last filled with.
    const QString surface = _groupByDate ? QStringLiteral("groups/%1").arg(separated)
                                         : (separated ? QStringLiteral("sections") : QStringLiteral("unified"));
    // A layout with no entry reads as 0, which cannot match once a load has raised the version, so
    // it is filled on first use.
    const bool stale = _filledVersion.value(surface) != _rowsVersion;
    // Filling the tree one way overwrites the other. Going from unified to separated groups at
    // version 3 drops the unified entry, so switching back refills the tree although the rows are
    // the same.
    if (_groupByDate)
        _filledVersion.remove(QStringLiteral("groups/%1").arg(!separated));
    _filledVersion.insert(surface, _rowsVersion);
    if (_groupByDate) {
        if (stale)
            _showGroups(separated);
        _content->setCurrentWidget(_groupTree);
        return;
    }
    if (!separated) {
        if (stale) {
            // The true asks for the date column; the group model passes false because its day rows
            // already carry the date.
            _unifiedModel->setContent(_records, columns(Section::unified, true, _look.party));
            applyColumnWidths(_unifiedTable->horizontalHeader(), _unifiedModel->columns());
        }
        _content->setCurrentWidget(_unifiedTable);
        return;
    }
    if (stale) {
        // Unlike the day groups, rows that are neither business nor payment are left out of both
        // tables here.
        QList<Json> business;
        QList<Json> payment;
        for (const Json &row : _records) {
            if (StatementRows::isBusiness(row))
                business.append(row);
            else if (StatementRows::isPayment(row))
                payment.append(row);
        }
        _businessModel->setContent(business, columns(Section::business, true, _look.party), StatementTableModel::businessSubtotal(business));
        _paymentModel->setContent(payment, columns(Section::payment, true, _look.party), StatementTableModel::paymentSubtotal(payment));
        applyColumnWidths(_businessTable->horizontalHeader(), _businessModel->columns());
        applyColumnWidths(_paymentTable->horizontalHeader(), _paymentModel->columns());
        _businessCount->setText(QStringLiteral("共 %1 条").arg(business.size()));
        _paymentCount->setText(QStringLiteral("共 %1 条").arg(payment.size()));
        _businessSection->setVisible(!business.isEmpty());
        _paymentSection->setVisible(!payment.isEmpty());
        // Runs last, as it measures the row count and the scroll bar that the new contents and
        // widths lead to.
        fitHeight(_businessTable);
        fitHeight(_paymentTable);
    }
    _content->setCurrentWidget(_separatedPage);
}

void StatementScreen::_showGroups(bool separated) {
    // Resets the model, which makes the tree forget its spans and open days; the loops below put
    // them back.
    _groupModel->setGroups(groupRecordsByDate(), separated, _look.party);
    _groupTree->setHeaderHidden(separated);
    // In the separated form both sections share the same tree columns, so each gets the width of
    // an amount. The unified form has one column list and uses its own widths.
    for (int i = 0; i < _groupModel->columnCount(); ++i)
        _groupTree->header()->resizeSection(
            i, StatementView::width(separated ? StatementColumn::amount : columns(Section::unified, false, _look.party).at(i)));
    for (int day = 0; day < _groupModel->rowCount(); ++day) {
        const QModelIndex index = _groupModel->index(day, 0);
        // Day rows and section headings have content in column 0 alone, so it is spread over the
        // full width. The titles and records keep their cells.
        _groupTree->setFirstColumnSpanned(day, QModelIndex(), true);
        for (int child = 0; child < _groupModel->rowCount(index); ++child)
            if (RowKind(_groupModel->index(child, 0, index).data(KindRole).toInt()) == RowKind::heading)
                _groupTree->setFirstColumnSpanned(child, index, true);
        // A label with no remembered state starts closed, such as a date that a new range brings
        // in.
        _groupTree->setExpanded(index, _expandedDates.value(_groupModel->label(day), false));
    }
}
