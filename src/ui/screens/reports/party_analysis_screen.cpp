/*
 * Shows one kind of analysis by party and day, with the columns, texts and reads handed in from
 * outside: the definition drives the analysis, the sorting, the totals and the export, the look
 * gives wording and colours, and the loader brings the records. A load narrows what it read by the
 * party and range chosen when it began, sorts and sums it, then replaces rows, totals and
 * _loadedFilters together. Changing a filter redraws the filter section at once and starts a load,
 * while tapping a heading sorts the rows already held. Loads may overlap; one that is overtaken
 * leaves the data alone.
 */
#include "screens/reports/party_analysis_screen.h"

#include "app/page_guard.h"
#include "exporting/export_service.h"
#include "feedback/screen_load.h"
#include "feedback/snack_bar_extension.h"
#include "services/auth_service.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/money_utils.h"
#include "views/details/detail_parts.h"
#include "views/statements/record_screen_parts.h"
#include "widgets/lists/list_page_parts.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/summary_strip.h"
#include "widgets/page_frame/app_bar_icon_button.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"
#include "widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PartyDayAnalysis;

namespace {

// The lower end of the range picker; the upper end is today by _clock.
const QDate kEarliestPickableDay(2000, 1, 1);
constexpr int kPartyAnalysisRowHeight = 36;
// Added to each column's width in _fitColumns on top of the cell margins, since a table view
// leaves no gap between its columns.
constexpr int kColumnSpacing = 16;
constexpr int kCellPixels = 14;
// Used in the header's style sheet and again in the font _fitColumns measures with. The two have
// to agree, or headings could be cut off.
constexpr int kHeadingPixels = 15;
const QColor kBlueAccent = MaterialColors::blue.shade(700);
const QColor kDarkBlue = MaterialColors::blue.shade(900);

// Indexes into _content. The values have to follow the order of the addWidget calls in
// _buildDataTable: spinner, table, empty state, failure.
enum AnalysisView { analysisLoading, analysisRows, noAnalysis, analysisFailed };


// A bold label above a white rounded box, one half of the filter section.
QWidget *filterHalf(const QString &label, QWidget *content, QWidget *parent) {
    auto *half = new QWidget(parent);
    auto *column = new QVBoxLayout(half);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainLabel(label, QStringLiteral("font-weight: bold; color: #424242;"), half));
    // The content arrives with another parent; adding it to this layout makes it a child of the
    // half.
    column->addWidget(content);
    return half;
}

} // namespace

PartyAnalysisScreen::PartyAnalysisScreen(const Definition &definition, Look look, Loader loader, ListScreenOpener opener,
                                         Clock clock, QWidget *parent)
    : QWidget(parent), _definition(definition), _look(std::move(look)), _loader(std::move(loader)),
      _opener(std::move(opener)), _clock(std::move(clock)) {
    // One zero for each summary column, so that the strip and the table have a full list of totals
    // to draw before the first load ends.
    _totals = QList<double>(_definition.summaryColumns.size(), 0.0);
    _build();
    // Needs the widgets of _build and the totals above. The load comes last, because it redraws
    // the table itself before it reads.
    _refresh();
    detached(loadInitialData(), _definition.consoleLabel);
}

// --- loading ----------------------------------------------------------------------------------

// The first load shows the progress indicator; later ones keep the rows until replaced.
QCoro::Task<> PartyAnalysisScreen::loadInitialData() {
    // Set before the redraw, which picks the spinner by it. Besides the constructor, the retry of
    // the failure view comes this way, as it too has no rows to keep on screen.
    _isLoading = true;
    _refreshTable();
    co_await fetchAnalysisData();
}

QCoro::Task<> PartyAnalysisScreen::fetchAnalysisData() {
    const quint64 load = _loads.start();
    // Copied before the wait, since the user can change either filter during the reads. The copy
    // narrows the rows and then becomes _loadedFilters, so the two always match.
    Filters filters{_dateRange, _selectedParty};
    // The reads keep what they need alive themselves, and nothing of the screen is touched
    // before the guard says it is still there: the screen may close meanwhile. (Definitions
    // live as long as the program.)
    const Loader loader = _loader;
    const Definition &definition = _definition;
    ScreenLoad<Loaded, LoadFailure> done = co_await awaitScreenLoad(
        this, _loads, load, loader(), [&definition](const std::exception &e) { return loadFailure(definition, e); });
    // The screen is gone: no member may be touched from here on and no signal sent.
    if (done.outcome == ScreenLoadOutcome::closed)
        co_return;
    // Overtaken by a later load: dropped whole.
    if (done.outcome == ScreenLoadOutcome::overtaken) {
        emit loadingEnded();
        co_return;
    }
    // Cleared on success and failure alike, but not by an overtaken load, whose successor is the
    // one to end the spinner.
    _isLoading = false;
    if (done.outcome == ScreenLoadOutcome::failed) {
        // A failure carries two texts: an optional one for the console, logged without the quotes
        // and escapes qInfo puts round a QString, and one for the user, which is also kept for the
        // failure bar or view.
        if (done.failure.console)
            qInfo().noquote() << *done.failure.console;
        _failure = done.failure.snackBar;
        showErrorSnackBar(this, *_failure);
        // Rows, totals and _loadedFilters are still those of the last good load. The whole screen
        // is redrawn because the summary also depends on whether the load failed.
        _refresh();
        emit loadingEnded();
        co_return;
    }
    Loaded &loaded = *done.value;
    _failure.reset();
    _parties = std::move(loaded.parties);
    // A chosen party that is gone (deleted meanwhile) no longer filters: the choice is cleared.
    if (isPartyChosen(_definition, filters.party) &&
        std::none_of(_parties.cbegin(), _parties.cend(), [&](const Party &p) { return p.name == *filters.party; })) {
        // With "A" chosen and only "B" and "C" read back, both the copy and the member are reset,
        // so the analysis below covers all parties and the box and chip follow in _refresh.
        // Resetting just the copy would leave a filter on display that the rows don't have.
        filters.party.reset();
        _selectedParty.reset();
    }
    QList<AnalysisRow> rows = analyse(_definition, loaded.entries, _parties, filters);
    // The rows are finished in a local list and stored in one go, with no wait in between, so
    // nothing can draw new rows beside old totals.
    sortData(rows);
    calculateSummary(rows);
    _analysisData = std::move(rows);
    // Moved from only now, after analyse has used it.
    _loadedFilters = std::move(filters);
    _refresh();
    emit loadingEnded();
}

void PartyAnalysisScreen::_startFetch() { detached(fetchAnalysisData(), _definition.consoleLabel); }

// --- sorting and export -----------------------------------------------------------------------

void PartyAnalysisScreen::onSort(const QString &key) {
    // A tap on the current column flips the order, and a tap on another starts it descending.
    // Tapping one new heading three times thus gives descending, ascending, descending.
    if (key == _sortColumn) {
        _sortDescending = !_sortDescending;
    } else {
        _sortColumn = key;
        _sortDescending = true;
    }
    // Sorts the rows held, without a read. The order doesn't change the sums or the filters, so
    // redrawing the table is enough.
    sortData(_analysisData);
    _refreshTable();
}

void PartyAnalysisScreen::sortData(QList<AnalysisRow> &rows) const { sortRows(_definition, rows, _sortColumn, _sortDescending); }

void PartyAnalysisScreen::calculateSummary(const QList<AnalysisRow> &rows) { _totals = summarize(_definition, rows); }

// The sort is kept as a column key; this turns it into the section number the header needs for its
// arrow.
int PartyAnalysisScreen::getSortColumnIndex() const { return sortColumnIndex(_definition, _sortColumn); }

ExportText PartyAnalysisScreen::textForExport() const {
    PartyDayAnalysis::ExportInput input;
    input.rows = _analysisData;
    input.totals = _totals;
    // The filters of the load that made the rows, not those now chosen: after a new choice the old
    // rows stay until its load ends, and the export has to describe them as they are.
    input.filters = _loadedFilters;
    input.username = AuthService::instance().getCurrentUsername();
    return ExportText::of(&PartyDayAnalysis::csvText, _definition, input, _clock);
}

QCoro::Task<> PartyAnalysisScreen::exportToCSV() {
    // The name follows the loaded party for the same reason, so that file name and contents agree.
    const QString baseName = exportBaseName(_definition, _loadedFilters.party);
    co_await ExportService::showExportOptions(baseName, this, textForExport());
}

// --- filters ----------------------------------------------------------------------------------

QCoro::Task<> PartyAnalysisScreen::selectDateRange() {
    // The picker can stay open for long and the screen may close meanwhile, so the guard is asked
    // before any member is touched again.
    const PageGuard self(this);
    DateRangeRequest request;
    request.earliest = kEarliestPickableDay;
    request.latest = DayRange::today(_clock);
    request.initial = _dateRange;
    request.accent = kBlueAccent;
    request.clock = _clock;
    request.preselectLast30Days = true;
    const std::optional<DayRange> chosen = co_await _opener.pickRange(this, request);
    // The guard is tested first. A picker closed without a range changes nothing and starts no
    // load.
    if (!self || !chosen)
        co_return;
    _dateRange = chosen;
    // The box, the range text and the chips show the new choice at once; the rows follow when the
    // load ends.
    _refreshFilters();
    _startFetch();
}

void PartyAnalysisScreen::_choosePartyAt(int index) {
    // A combo box uses -1 for no item; the choice then stays as it was.
    if (index < 0)
        return;
    // The first item is the definition's text for all parties. It is stored like a name, and
    // isPartyChosen is asked wherever a real party matters.
    _selectedParty = _partyBox->itemText(index);
    _refreshFilters();
    _startFetch();
}

void PartyAnalysisScreen::_clearParty() {
    // An empty choice puts the box back on its placeholder, whereas picking the first item leaves
    // the all-parties text showing.
    _selectedParty.reset();
    _refreshFilters();
    _startFetch();
}

void PartyAnalysisScreen::_clearDateRange() {
    _dateRange.reset();
    _refreshFilters();
    _startFetch();
}

// --- building ---------------------------------------------------------------------------------

void PartyAnalysisScreen::_build() {
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("PartyAnalysisScreen { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_look.title, this);
    auto *refresh = appBarIconButton(QStringLiteral("refreshButton"), "refresh", bar);
    // Loads without setting _isLoading, so the rows on screen stay readable until the new ones
    // replace them.
    connect(refresh, &QToolButton::clicked, this, [this] { _startFetch(); });
    bar->addTrailingWidget(refresh);
    _exportButton = appBarIconButton(QStringLiteral("exportButton"), "share", bar);
    _exportButton->setToolTip(QStringLiteral("导出"));
    connect(_exportButton, &QToolButton::clicked, this,
            [this] { detached(exportToCSV(), QStringLiteral("导出失败: ")); });
    bar->addTrailingWidget(_exportButton);
    layout->addWidget(bar);

    layout->addWidget(_buildFilterSection());
    layout->addWidget(_buildSummaryCard());

    auto *info = DetailParts::box(this, "infoBand", MaterialColors::blue.shade(50), QColor(), 0);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(16, 6, 16, 6);
    infoRow->addWidget(DetailParts::iconLabel(info, MaterialIcons::icon("info", MaterialColors::blue.shade(800), 16), 16), 0,
                       Qt::AlignTop);
    auto *infoText = plainLabel(_look.information,
                                QStringLiteral("color: %1; font-size: 12px;").arg(MaterialColors::blue.shade(800).name()), info);
    infoText->setObjectName(QStringLiteral("infoText"));
    infoText->setWordWrap(true);
    infoRow->addWidget(infoText, 1);
    layout->addWidget(info);

    _failureBar = new LoadFailureBar(this);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [this] { _startFetch(); });
    layout->addWidget(_failureBar);
    layout->addWidget(_buildDataTable(), 1);
    layout->addWidget(new FooterWidget(this));
}

QWidget *PartyAnalysisScreen::_buildFilterSection() {
    auto *section = DetailParts::box(this, "filterSection", MaterialColors::grey.shade(50), QColor(), 0);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);
    auto *halves = new QHBoxLayout();
    halves->setSpacing(16);

    // The two-argument arg fills both places in one pass, so putting "%1" in for %1 keeps that
    // place open for the object name each box fills in later. The selector by name matters: QLabel
    // is a QFrame too, and a bare QFrame rule would draw a border round the labels inside.
    const QString boxStyle =
        QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 8px; }").arg(QStringLiteral("%1"),
                                                                                                        MaterialColors::grey.shade(300).name());
    auto *partyFrame = new QFrame(section);
    partyFrame->setObjectName(QStringLiteral("partyBox"));
    partyFrame->setStyleSheet(boxStyle.arg(QStringLiteral("partyBox")));
    auto *partyRow = new QHBoxLayout(partyFrame);
    partyRow->setContentsMargins(4, 2, 4, 2);
    _partyBox = new QComboBox(partyFrame);
    _partyBox->setObjectName(QStringLiteral("partyDropdown"));
    _partyBox->setPlaceholderText(_look.hint);
    // The width follows the minimum of 6 characters and not the longest party name, so the two
    // halves of the section can stay equal.
    _partyBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _partyBox->setMinimumContentsLength(6);
    _partyBox->setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; padding: 4px 6px; }"
                                            "QComboBox QAbstractItemView { border: 1px solid %1; border-radius: %2px;"
                                            " background: white; }")
                                 .arg(MaterialColors::grey.shade(300).name())
                                 .arg(getDropdownBorderRadius()));
    // activated comes from a user's pick, not from code, so refilling the box in _refreshFilters
    // starts no load.
    connect(_partyBox, &QComboBox::activated, this, &PartyAnalysisScreen::_choosePartyAt);
    partyRow->addWidget(_partyBox);
    halves->addWidget(filterHalf(_definition.filterLabel, partyFrame, section), 1);

    auto *rangeBox = new RecordScreenParts::ClickableFrame(section);
    rangeBox->setObjectName(QStringLiteral("dateRangeBox"));
    rangeBox->setCursor(Qt::PointingHandCursor);
    rangeBox->setStyleSheet(boxStyle.arg(QStringLiteral("dateRangeBox")));
    rangeBox->onClick = [this] { detached(selectDateRange(), QStringLiteral("选择日期范围失败: ")); };
    auto *rangeRow = new QHBoxLayout(rangeBox);
    rangeRow->setContentsMargins(10, 7, 10, 7);
    rangeRow->addWidget(DetailParts::iconLabel(rangeBox, MaterialIcons::icon("date_range", kBlueAccent, 18), 18));
    _rangeText = plainLabel(QString(), QString(), rangeBox);
    _rangeText->setObjectName(QStringLiteral("dateRangeText"));
    rangeRow->addWidget(_rangeText, 1);
    halves->addWidget(filterHalf(QStringLiteral("日期范围"), rangeBox, section), 1);
    column->addLayout(halves);

    // Left empty here: _refreshFilters fills it with a chip for each filter in force and hides it
    // when there is none.
    _chipRow = new QWidget(section);
    _chipRow->setObjectName(QStringLiteral("clearFiltersRow"));
    _chipLayout = new QHBoxLayout(_chipRow);
    _chipLayout->setContentsMargins(0, 0, 0, 0);
    _chipLayout->setSpacing(8);
    column->addWidget(_chipRow);
    return section;
}

QWidget *PartyAnalysisScreen::_buildSummaryCard() {
    // The card sits inside a margin of its own.
    auto *host = new QWidget(this);
    auto *hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(12, 8, 12, 8);
    auto *card = DetailParts::box(host, "summaryCard", Qt::white, MaterialColors::grey.shade(300), 10);
    hostLayout->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    auto *header = new QHBoxLayout();
    header->addWidget(plainLabel(QStringLiteral("汇总统计"),
                                 QStringLiteral("color: %1; font-size: 15px; font-weight: bold;").arg(kDarkBlue.name()), card));
    header->addStretch(1);
    _summaryToggle = new QToolButton(card);
    _summaryToggle->setObjectName(QStringLiteral("summaryToggle"));
    _summaryToggle->setAutoRaise(true);
    _summaryToggle->setCursor(Qt::PointingHandCursor);
    _summaryToggle->setIconSize(QSize(20, 20));
    // Folding hides the body and keeps the strip, so _refreshSummary can update the totals while
    // they are out of sight.
    connect(_summaryToggle, &QToolButton::clicked, this, [this] {
        _isSummaryExpanded = !_isSummaryExpanded;
        _refreshSummary();
    });
    header->addWidget(_summaryToggle);
    column->addLayout(header);

    _summaryBody = new QWidget(card);
    _summaryBody->setObjectName(QStringLiteral("summaryBody"));
    auto *body = new QVBoxLayout(_summaryBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    body->addWidget(DetailParts::divider(_summaryBody));
    _strip = new SummaryStrip(kBlueAccent, _summaryBody);
    _strip->setObjectName(QStringLiteral("summaryStrip"));
    _strip->setCentred(true);
    body->addWidget(_strip);
    column->addWidget(_summaryBody);
    return host;
}

QWidget *PartyAnalysisScreen::_buildDataTable() {
    _content = new QStackedWidget(this);
    _content->setObjectName(QStringLiteral("tableArea"));
    _content->addWidget(makeSpinnerPage(kBlueAccent, _content));

    // A view owns neither its model nor its delegate, so both get a parent here.
    _model = new PartyAnalysisModel(_definition, _look.cells, this);
    _table = new QTableView(_content);
    _table->setObjectName(QStringLiteral("analysisTable"));
    _table->setModel(_model);
    _table->setItemDelegate(new PartyAnalysisDelegate(_table));
    _table->setSortingEnabled(false);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QFont cellFont = _table->font();
    cellFont.setPixelSize(kCellPixels);
    _table->setFont(cellFont);
    _table->verticalHeader()->hide();
    // With fixed sections each row takes the default height set below, and no row is measured by
    // its contents.
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(kPartyAnalysisRowHeight);
    QHeaderView *header = _table->horizontalHeader();
    // sectionClicked is sent only for clickable sections, and with the view's own sorting off it
    // is what leads to onSort.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    // Columns can be dragged wider or narrower, but a set width lasts only until the next
    // _refreshTable, which fits the columns again.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // The padding at the sides is the delegate's own margin, the same one that _fitColumns counts
    // twice for each column.
    _table->setStyleSheet(QStringLiteral("QTableView { background: white; border: none; }"
                                         "QHeaderView::section { background: %1; color: %2; font-weight: bold;"
                                         " font-size: %3px; padding: 8px %4px; border: none;"
                                         " border-bottom: 1px solid %5; }")
                              .arg(MaterialColors::blue.shade(50).name(), kDarkBlue.name())
                              .arg(kHeadingPixels)
                              .arg(PartyAnalysisDelegate::kMargin)
                              .arg(MaterialColors::grey.shade(300).name()));
    // The view never sorts by itself: a tap names the column's key, and the arrow follows the
    // screen's own order, whatever the header flipped on the tap.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // Guards the lookup below, as at() must not be given an index outside the list.
        if (section >= 0 && section < _definition.columns.size())
            onSort(_definition.columns.at(section).key);
    });
    _content->addWidget(_table);

    auto *empty = new QWidget(_content);
    empty->setObjectName(QStringLiteral("emptyState"));
    const EmptyStateParts parts = makeEmptyStateBody(empty, MaterialIcons::icon("bar_chart", MaterialColors::grey.shade(400), 72));
    parts.title->setText(QStringLiteral("暂无分析数据"));
    parts.hint->hide();
    parts.layout->addStretch(1);
    _content->addWidget(empty);
    _failed = new LoadStateView(_content);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    // Goes through loadInitialData and not _startFetch, so that the spinner takes the place of the
    // failure while the retry runs.
    connect(_failed, &LoadStateView::retryRequested, this, [this] { detached(loadInitialData(), _definition.consoleLabel); });
    _content->addWidget(_failed);
    return _content;
}

// --- drawing ----------------------------------------------------------------------------------

void PartyAnalysisScreen::_refresh() {
    _refreshFilters();
    _refreshSummary();
    _refreshTable();
}

void PartyAnalysisScreen::_refreshFilters() {
    {
        // Clearing and refilling moves the current index several times; none of these moves is a
        // choice of the user's, so the box stays silent meanwhile.
        const QSignalBlocker block(_partyBox);
        _partyBox->clear();
        _partyBox->addItem(_definition.allPartiesText);
        for (const Party &p : _parties)
            _partyBox->addItem(p.name);
        // The choice is found again by name, since the parties may have changed. With no choice,
        // or a name that isn't listed, the index is -1 and the placeholder shows.
        _partyBox->setCurrentIndex(
            _selectedParty ? _partyBox->findText(*_selectedParty, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1);
    }
    if (_dateRange) {
        _rangeText->setText(rangeText(*_dateRange));
        _rangeText->setStyleSheet(QStringLiteral("color: #212121;"));
    } else {
        _rangeText->setText(QStringLiteral("选择日期范围"));
        _rangeText->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    }

    while (QLayoutItem *item = _chipLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Makes one chip whose click runs the given member function, which clears that single filter
    // and loads again.
    const auto chip = [this](const QString &name, const QString &text, void (PartyAnalysisScreen::*clear)()) {
        auto *button = new QPushButton(MaterialIcons::icon("clear", MaterialColors::red.shade(700), 14), text, _chipRow);
        button->setObjectName(name);
        // Puts the cross after the text instead of before it.
        button->setLayoutDirection(Qt::RightToLeft);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                             " padding: 3px 10px; font-size: 12px; }")
                                  .arg(MaterialColors::red.shade(50).name(), MaterialColors::red.shade(800).name()));
        connect(button, &QPushButton::clicked, this, clear);
        _chipLayout->addWidget(button);
    };
    // Picking the all-parties item also fills _selectedParty, so having a value isn't enough for a
    // chip. With a range and a real party chosen, the row holds the label, the range chip, the
    // party chip and the stretch that keeps them to the left.
    const bool partyChip = isPartyChosen(_definition, _selectedParty);
    _chipRow->setVisible(_dateRange || partyChip);
    if (_dateRange || partyChip)
        _chipLayout->addWidget(plainLabel(QStringLiteral("清除筛选: "), QStringLiteral("color: #757575;"), _chipRow));
    if (_dateRange)
        chip(QStringLiteral("dateRangeChip"), QStringLiteral("日期范围"), &PartyAnalysisScreen::_clearDateRange);
    if (partyChip)
        chip(QStringLiteral("partyChip"), _look.chipPrefix + *_selectedParty, &PartyAnalysisScreen::_clearParty);
    _chipLayout->addStretch(1);
}

void PartyAnalysisScreen::_refreshSummary() {
    _summaryToggle->setIcon(_isSummaryExpanded ? MaterialIcons::icon("keyboard_arrow_down", kDarkBlue, 20)
                                               : MaterialIcons::icon("keyboard_arrow_up", kDarkBlue, 20));
    _summaryBody->setVisible(_isSummaryExpanded);
    QList<SummaryStrip::Item> items;
    // Totals of a read that failed are unknown, not zero.
    const bool unknown = _failedWithNothing();
    for (const SummaryItem &item : _look.summary) {
        // item.total is a position in _totals; value() gives 0.0 for one outside the list, where
        // at() would fail.
        const double total = _totals.value(item.total);
        // An item without a valid negativeColour keeps its usual colour even below zero.
        const bool negative = item.negativeColour.isValid() && MoneyUtils::isNegative(total);
        items.append({item.label, unknown ? QStringLiteral("—") : formatMoney(total),
                      negative ? item.negativeColour : item.colour});
    }
    _strip->setItems(items);
}

void PartyAnalysisScreen::_refreshTable() {
    // The model gets the rows before _fitColumns, which asks it for the longest text of each
    // column.
    _model->setRows(_analysisData, _totals);
    // The header draws Qt::AscendingOrder as a downward arrow and Qt::DescendingOrder as an upward
    // one; the arrow here points up only while the order is ascending.
    _table->horizontalHeader()->setSortIndicator(getSortColumnIndex(),
                                                 _sortDescending ? Qt::AscendingOrder : Qt::DescendingOrder);
    _fitColumns();
    // What an export writes is one complete load: none is offered before the first is in (a
    // later load keeps the rows on screen, and they export as loaded), nor after a failure
    // that left nothing to write.
    _exportButton->setEnabled(!_isLoading && !_failedWithNothing());
    // The bar is for failures with rows still on screen. With none it hides, and the failure view
    // below tells the reason instead.
    _failureBar->showFailureOrHide(!_analysisData.isEmpty() ? _failure : std::nullopt);
    // Tested first: a retry after a failure still has _failure set, and would otherwise keep
    // showing the failure in place of the spinner.
    if (_isLoading) {
        _content->setCurrentIndex(analysisLoading);
    } else if (_failedWithNothing()) {
        _failed->showError(*_failure);
        _content->setCurrentIndex(analysisFailed);
    } else {
        _content->setCurrentIndex(_analysisData.isEmpty() ? noAnalysis : analysisRows);
    }
}

// Each column as wide as its longest text, heading and sort arrow included: widths follow from
// the strings alone, never from measuring every row's cell.
void PartyAnalysisScreen::_fitColumns() {
    // Cells are measured in bold, generally wider than the regular weight, so that a cell drawn in
    // either fits.
    QFont bold = _table->font();
    bold.setBold(true);
    // Metrics taken from a plain QFont know nothing of the style sheet, so its bold weight and
    // heading size are set again here.
    QFont heading = bold;
    heading.setPixelSize(kHeadingPixels);
    const QFontMetrics cells(bold);
    const QFontMetrics headings(heading);
    // Room for the sort arrow, added to each heading whether it is sorted or not, so a column's
    // width doesn't change when the sort moves to it.
    constexpr int arrow = 18;
    for (int column = 0; column < _model->columnCount(); ++column) {
        const int text = cells.horizontalAdvance(_model->longestText(column));
        // Relies on the model having no more columns than the definition, as at() must stay inside
        // the list.
        const int head = headings.horizontalAdvance(_definition.columns.at(column).heading) + arrow;
        // The wider of the two counts: a text of 80 pixels under a heading of 70 gives max(80, 70
        // + 18) = 88, plus the margin on both sides and the 16 of spacing. With no rows the
        // headings still give a usable width.
        _table->setColumnWidth(column, std::max(text, head) + 2 * PartyAnalysisDelegate::kMargin + kColumnSpacing);
    }
}
