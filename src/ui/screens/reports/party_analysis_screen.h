#pragma once

// The screen of a daily analysis of parties (customers or suppliers): a party drop-down and a
// date range above a summary card, an information band and a table of (day, party) rows with
// a fixed sortable heading and a totals row; the rows export as CSV or PDF. The sales-income
// and purchase-remittance analyses are this screen with their own definition, looks, texts and
// reads.

#include "export/export_text.h"
#include "reports/party_day_analysis.h"
#include "screens/reports/party_analysis_table.h"
#include "utils/load_generation.h"
#include "views/records/list_screen_opener.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class LoadFailureBar;
class LoadStateView;
class QComboBox;
class QHBoxLayout;
class QHeaderView;
class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;
class SummaryStrip;

class PartyAnalysisScreen : public QWidget {
    Q_OBJECT
public:
    // What one load reads: the parties of the drop-down and every record as an entry.
    struct Loaded {
        QList<Party> parties;
        QList<PartyDayAnalysis::Entry> entries;
    };
    using Loader = std::function<QCoro::Task<Loaded>()>;

    struct SummaryItem {
        QString label;
        int total = 0;         // index into the summary totals
        QColor colour;
        QColor negativeColour; // valid: this colour for a negative total
    };

    // The texts and looks of one analysis.
    struct Look {
        QString title;         // "销售与进账"
        QString hint;          // "选择客户"
        QString chipPrefix;    // "客户: "
        QString information;   // the information band's line
        QList<SummaryItem> summary;
        QList<AnalysisCellLook> cells; // one per money column
    };

    PartyAnalysisScreen(const PartyDayAnalysis::Definition &definition, Look look, Loader loader,
                        ListScreenOpener opener, Clock clock, QWidget *parent = nullptr);

    // The first load: the progress indicator shows until it ends.
    QCoro::Task<> loadInitialData();
    // Reads everything again and recomputes the rows; the rows on screen stay until the new
    // ones replace them. Never throws: a failure shows in the snack bar, and above the rows
    // kept or, with none, in place of the table and the summary's figures.
    QCoro::Task<> fetchAnalysisData();
    // Orders `rows` by the current sort column and direction.
    void sortData(QList<PartyDayAnalysis::AnalysisRow> &rows) const;
    // Sets the summary totals from `rows`.
    void calculateSummary(const QList<PartyDayAnalysis::AnalysisRow> &rows);
    static QString formatMoney(double amount) { return PartyDayAnalysis::formatMoney(amount); }
    // Orders the rows by `key`: the same key flips the direction, another starts descending.
    void onSort(const QString &key);
    int getSortColumnIndex() const;
    // The CSV text of the rows on screen, with the filters of the load that made them.
    ExportText textForExport() const;
    QCoro::Task<> exportToCSV();
    // Opens the date-range picker; a confirmed range reloads.
    QCoro::Task<> selectDateRange();

    // State, as the views read it.
    const PartyDayAnalysis::Definition &definition() const { return _definition; }
    bool isLoading() const { return _isLoading; }
    const QList<PartyDayAnalysis::AnalysisRow> &analysisData() const { return _analysisData; }
    const QList<double> &totals() const { return _totals; }
    const QList<Party> &parties() const { return _parties; }
    std::optional<QString> selectedParty() const { return _selectedParty; }
    std::optional<DayRange> dateRange() const { return _dateRange; }
    QString sortColumn() const { return _sortColumn; }
    bool sortDescending() const { return _sortDescending; }
    QTableView *table() const { return _table; }
    PartyAnalysisModel *model() const { return _model; }

signals:
    // A load ended while the screen was open, applied or dropped.
    void loadingEnded();

private:
    void _build();
    QWidget *_buildFilterSection();
    QWidget *_buildSummaryCard();
    QWidget *_buildDataTable();
    void _choosePartyAt(int index);
    void _clearParty();
    void _clearDateRange();
    void _startFetch();
    void _refresh();
    void _refreshFilters();
    void _refreshSummary();
    void _refreshTable();
    void _fitColumns();
    // A failure with no row read: nothing to show, sum or export.
    bool _failedWithNothing() const { return _failure && _analysisData.isEmpty(); }

    const PartyDayAnalysis::Definition &_definition;
    const Look _look;
    const Loader _loader;
    const ListScreenOpener _opener;
    const Clock _clock;
    LoadGeneration _loads;

    QList<PartyDayAnalysis::AnalysisRow> _analysisData;
    QList<double> _totals;
    QList<Party> _parties;
    bool _isLoading = false;
    // What the snack bar said of the newest load's failure.
    std::optional<QString> _failure;
    QString _sortColumn = QStringLiteral("date");
    bool _sortDescending = true;
    std::optional<DayRange> _dateRange;
    std::optional<QString> _selectedParty;
    // The filters of the load whose rows are shown (the export names them).
    PartyDayAnalysis::Filters _loadedFilters;
    bool _isSummaryExpanded = true;

    QComboBox *_partyBox = nullptr;
    QLabel *_rangeText = nullptr;
    QWidget *_chipRow = nullptr;
    QHBoxLayout *_chipLayout = nullptr;
    QToolButton *_summaryToggle = nullptr;
    QToolButton *_exportButton = nullptr;
    QWidget *_summaryBody = nullptr;
    SummaryStrip *_strip = nullptr;
    QStackedWidget *_content = nullptr;
    QTableView *_table = nullptr;
    PartyAnalysisModel *_model = nullptr;
    LoadStateView *_failed = nullptr;
    LoadFailureBar *_failureBar = nullptr;
};
