#pragma once

// The records screen of one customer, supplier or employee ("<name>的记录"), written once for
// the three: the records of two kinds in one table with a total row, filtered by a drop-down
// choice and a date range, ordered by date with a tie between the two kinds, with the figures of
// the summary card and a CSV export. Every change of a filter or an order reads everything
// again; the newest load wins.
//
// `Kind` is what sets one screen apart, all static:
//   Row, Summary, Sources, Repositories (may stay incomplete here), Loaded (with `rows`)
//   swatch, objectName(), allChoice(), kinds(), look(), emptyHint(choice)
//   read(repos) -> Task<Sources>; build(sources, filter) -> Loaded; summarize(rows)
//   showChoices(box, loaded, selected); summaryItems(loaded, summary)
//   cell(row, column, role); totalCell(loaded, summary, column, role)
//   textForExport(loaded, summary, name, filter, username, clock); exportBaseName(name, choice)
// `ProductRecordsKind` below holds what the two parties' product records share; its kinds
// bring buildRows (their books' own, over a filter of the same five fields) in place of build.
// The screen a route pushes is a small Q_OBJECT class over this template.

#include "app/page_guard.h"
#include "books/party_records.h"
#include "export/export_text.h"
#include "models/records/product.h"
#include "services/auth_service.h"
#include "utils/dates/day_range.h"
#include "views/records/list_load_state.h"
#include "views/statements/party_records_flow.h"
#include "views/statements/party_records_view.h"
#include "views/statements/record_screen_parts.h"
#include "widgets/lists/record_table_model.h"
#include "widgets/lists/summary_strip.h"

#include <QLabel>
#include <QList>
#include <QToolButton>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

// What one load works on, copied when it starts: the party, the drop-down's choice (a product
// or a type), the range and the two orders.
struct RecordsScreenFilter {
    qint64 partyId = 0;
    QString choice;
    std::optional<DayRange> range;
    bool descending = true;
    bool tieFirst = true;
};

template <typename Kind>
class PartyRecordsScreen : public QWidget {
public:
    using Row = typename Kind::Row;
    using Summary = typename Kind::Summary;
    using Loaded = typename Kind::Loaded;

    // Reloads everything with the filters as they are now. Never throws; a failure shows in the
    // snack bar.
    QCoro::Task<> fetchRecords();
    void calculateSummary(const QList<Row> &rows);
    void toggleSortOrder() { _flow.toggleSortOrder(); }
    QCoro::Task<> selectDateRange() { return _flow.selectDateRange(); }
    void clearDateRange() { _flow.clearDateRange(); }
    QCoro::Task<> exportToCSV() { return _flow.offerExport(exportBaseName(), textForExport()); }
    ExportText textForExport() const;
    QString exportBaseName() const { return Kind::exportBaseName(_partyName, _loadedFilter.choice); }

    const QList<Row> &records() const { return _loaded.rows; }
    bool isLoading() const { return _state.loading(); }
    bool sortDescending() const { return _sortDescending; }
    bool isSummaryExpanded() const { return _summaryExpanded; }
    std::optional<DayRange> dateRange() const { return _dateRange; }
    Summary summary() const { return _summary; }
    SummaryStrip *summaryStrip() const { return _page.card.strip; }
    QTableView *table() const { return _page.table; }

protected:
    // `openDateRange` opens the picker (the shared one when empty).
    PartyRecordsScreen(qint64 partyId, QString partyName, Clock clock, DateRangeOpener openDateRange, QWidget *parent);

    qint64 partyId() const { return _partyId; }
    QString partyName() const { return _partyName; }
    bool tieFirst() const { return _tieFirst; }
    QString selectedChoice() const { return _selectedChoice; }
    const Loaded &loaded() const { return _loaded; }
    void _toggleTie() { _flow.toggleTie(); }
    void _selectChoice(const QString &choice);

private:
    void _buildView();
    QCoro::Task<> _load(quint64 load, RecordsScreenFilter filter);
    void _refresh();
    void _refreshActions() { PartyRecordsView::showActions(_page, _sortDescending, _tieFirst, Kind::kinds()); }
    void _refreshSummary();
    void _refreshContent();
    void _fillTable();
    RecordsScreenFilter _filter() const { return {_partyId, _selectedChoice, _dateRange, _sortDescending, _tieFirst}; }

    const qint64 _partyId;
    const QString _partyName;
    Clock _clock;
    std::shared_ptr<typename Kind::Repositories> _repos;
    ListLoadState _state;

    Loaded _loaded;
    bool _sortDescending = true;
    bool _tieFirst = true;
    QString _selectedChoice = Kind::allChoice();
    bool _summaryExpanded = true;
    std::optional<DayRange> _dateRange;
    // The figures of the rows on screen.
    Summary _summary;
    // The filters of the load whose rows are on screen; the export names them.
    RecordsScreenFilter _loadedFilter{_partyId, Kind::allChoice()};

    PartyRecordsView::Page _page;
    PartyRecordsFlow _flow;
};

template <typename Kind>
PartyRecordsScreen<Kind>::PartyRecordsScreen(qint64 partyId, QString partyName, Clock clock,
                                             DateRangeOpener openDateRange, QWidget *parent)
    : QWidget(parent), _partyId(partyId), _partyName(std::move(partyName)), _clock(std::move(clock)),
      _repos(std::make_shared<typename Kind::Repositories>()),
      _flow(this, {&_dateRange, &_sortDescending, &_tieFirst, &_state}, Kind::swatch.primary(), _clock,
            std::move(openDateRange), {[this] { _refresh(); }, [this] { _refreshActions(); }, [this] { fetchRecords(); },
             [this] { _refreshContent(); }}) {
    setObjectName(Kind::objectName());
    _buildView();
    _refresh();
    fetchRecords();
}

// ---- data --------------------------------------------------------------------------------

template <typename Kind>
QCoro::Task<> PartyRecordsScreen<Kind>::fetchRecords() {
    // The load works on the filters and orders as they are now; a later change starts its own.
    const RecordsScreenFilter filter = _filter();
    return _flow.fetch(QStringLiteral("加载记录失败: "), [this, filter](quint64 load) { return _load(load, filter); });
}

template <typename Kind>
QCoro::Task<> PartyRecordsScreen<Kind>::_load(quint64 load, RecordsScreenFilter filter) {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    typename Kind::Sources sources = co_await Kind::read(_repos);
    if (!self || !_state.finish(load))
        co_return;
    _loaded = Kind::build(std::move(sources), filter);
    calculateSummary(_loaded.rows);
    _loadedFilter = filter;
    _fillTable();
    _refresh();
}

template <typename Kind>
void PartyRecordsScreen<Kind>::calculateSummary(const QList<Row> &rows) {
    _summary = Kind::summarize(rows);
    _refreshSummary();
}

template <typename Kind>
void PartyRecordsScreen<Kind>::_selectChoice(const QString &choice) {
    _selectedChoice = choice;
    _refresh();
    fetchRecords();
}

template <typename Kind>
ExportText PartyRecordsScreen<Kind>::textForExport() const {
    return Kind::textForExport(_loaded, _summary, _partyName, _loadedFilter, AuthService::instance().getCurrentUsername(),
                            _clock);
}

// ---- view --------------------------------------------------------------------------------

template <typename Kind>
void PartyRecordsScreen<Kind>::_buildView() {
    PartyRecordsView::PageActions actions;
    actions.toggleSort = [this] { toggleSortOrder(); };
    actions.toggleTie = [this] { _toggleTie(); };
    actions.exportRecords = [this] { exportToCSV(); };
    actions.pickRange = [this] { selectDateRange(); };
    actions.clearRange = [this] { clearDateRange(); };
    actions.reload = [this] { fetchRecords(); };
    actions.toggleSummary = [this] {
        _summaryExpanded = !_summaryExpanded;
        _refreshSummary();
    };
    actions.restyle = [this] { _refreshActions(); };
    actions.choose = [this](const QString &choice) { _selectChoice(choice); };
    _page = PartyRecordsView::buildPage(this, _partyName, Kind::look(), actions);
}

template <typename Kind>
void PartyRecordsScreen<Kind>::_fillTable() {
    // The rows, then the total row.
    _page.model->setContent(int(_loaded.rows.size()) + 1, [this](int row, int column, int role) {
        if (row == _loaded.rows.size())
            return Kind::totalCell(_loaded, _summary, column, role);
        return Kind::cell(_loaded.rows.at(row), column, role);
    });
}

template <typename Kind>
void PartyRecordsScreen<Kind>::_refresh() {
    _refreshActions();
    Kind::showChoices(_page.choiceBox, _loaded, _selectedChoice);
    RecordScreenParts::showRange(_page.dateBox, _dateRange, QStringLiteral("日期范围"));
    _page.card.title->setText(_partyName + QStringLiteral("  ") + _selectedChoice);
    _refreshSummary();
    _refreshContent();
}

template <typename Kind>
void PartyRecordsScreen<Kind>::_refreshSummary() {
    RecordScreenParts::showSummaryExpanded(_page.card, Kind::swatch, _summaryExpanded);
    _page.card.strip->setItems(RecordScreenParts::shownFigures(_state, Kind::summaryItems(_loaded, _summary)));
}

template <typename Kind>
void PartyRecordsScreen<Kind>::_refreshContent() {
    const qsizetype rows = _loaded.rows.size();
    _page.countChip->setText(RecordScreenParts::countText(_state, rows));
    // What an export writes is one complete load: none is offered before one is in (a later
    // load keeps the rows on screen, and they export as loaded).
    _page.exportButton->setEnabled(!_state.loading() || rows != 0);
    RecordScreenParts::showContent(_page.pages, _page.table, _state, rows, Kind::emptyHint(_loadedFilter.choice));
}

// What the customer's and the supplier's product records share: product rows of two kinds, the
// product drop-down, the nine figures and the total row's unit. `Own` adds kinds() and the rest.
template <typename Own>
struct ProductRecordsKind {
    using Row = PartyRecords::RecordRow;
    using Summary = PartyRecords::Summary;
    // A load's rows, the products the drop-down lists, the total row's unit under its filter.
    struct Loaded {
        QList<Row> rows;
        QList<Product> products;
        QString totalUnit;
    };

    static QString allChoice() { return PartyRecords::allProducts; }
    // The rows of `Own::buildRows` under the filter, with the products and the total row's unit.
    template <typename Sources>
    static Loaded build(Sources sources, const RecordsScreenFilter &filter) {
        QList<Row> rows = Own::buildRows(sources, {filter.partyId, filter.choice, filter.range, filter.descending,
                                                   filter.tieFirst});
        QString unit = PartyRecords::totalUnit(sources.products, filter.choice);
        return {std::move(rows), std::move(sources.products), std::move(unit)};
    }
    static Summary summarize(const QList<Row> &rows) { return PartyRecords::calculateSummary(rows, Own::kinds()); }
    static void showChoices(QComboBox *box, const Loaded &loaded, const QString &selected) {
        PartyRecordsView::showProducts(box, loaded.products, selected);
    }
    static QList<SummaryStrip::Item> summaryItems(const Loaded &, const Summary &s) {
        return PartyRecordsView::summaryItems(s, Own::kinds());
    }
    static QVariant cell(const Row &row, int column, int role) {
        return PartyRecordsView::recordCell(row, column, role, Own::kinds());
    }
    static QVariant totalCell(const Loaded &loaded, const Summary &s, int column, int role) {
        return PartyRecordsView::totalCell(s, loaded.totalUnit, column, role);
    }
    static ExportText textForExport(const Loaded &loaded, const Summary &s, const QString &partyName,
                                    const RecordsScreenFilter &filter, std::optional<QString> username, const Clock &clock) {
        PartyRecords::ExportInput input;
        input.rows = loaded.rows;
        input.summary = s;
        input.partyName = partyName;
        input.product = filter.choice;
        input.totalUnit = loaded.totalUnit;
        input.range = filter.range;
        input.username = std::move(username);
        return ExportText::of(&PartyRecords::exportText, input, Own::kinds(), clock);
    }
    static QString exportBaseName(const QString &partyName, const QString &product) {
        return PartyRecords::exportBaseName(partyName, product, Own::kinds());
    }
};
