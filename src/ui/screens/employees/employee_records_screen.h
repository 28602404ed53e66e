#pragma once

// "<员工>的记录": the business one employee handled, incomes ("进账") and remittances ("汇款")
// with their customer or supplier, in one table with a total row, filtered by type and date
// range, ordered by date with a tie between the two types, with eight figures and a CSV export.
// Pushed by the employee list's detail dialog ("经办记录") with the employee's id and name; it
// only reads. Every change of a filter or an order reads everything again.

#include "export/export_text.h"
#include "books/employee_records.h"
#include "models/records/party.h"
#include "utils/dates/day_range.h"
#include "views/records/list_load_state.h"
#include "views/statements/party_records_flow.h"
#include "views/statements/party_records_view.h"
#include "views/statements/record_screen_parts.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class EmployeeRecordsScreen : public QWidget {
    Q_OBJECT
public:
    EmployeeRecordsScreen(qint64 employeeId, QString employeeName, QWidget *parent = nullptr);
    // `openDateRange` opens the picker (the shared one when empty); tests script it.
    EmployeeRecordsScreen(qint64 employeeId, QString employeeName, Clock clock, DateRangeOpener openDateRange,
                          QWidget *parent = nullptr);
    ~EmployeeRecordsScreen() override;

    // Reloads customers, suppliers, incomes and remittances with the filters as they are now.
    // Never throws; a failure shows in the snack bar.
    QCoro::Task<> _fetchRecords();
    void _calculateSummary(const QList<EmployeeRecords::RecordRow> &rows);
    void _toggleSortOrder();
    void _toggleIncomeFirst();
    void _selectType(const QString &type);
    QCoro::Task<> _selectDateRange();
    void _clearDateRange();
    QCoro::Task<> _exportToCSV();
    ExportText _exportText() const;
    QString _exportBaseName() const;

    qint64 employeeId() const { return _employeeId; }
    QString employeeName() const { return _employeeName; }
    const QList<EmployeeRecords::RecordRow> &records() const { return _records; }
    bool isLoading() const { return _state.loading(); }
    bool sortDescending() const { return _sortDescending; }
    bool incomeFirst() const { return _incomeFirst; }
    bool isSummaryExpanded() const { return _isSummaryExpanded; }
    QString selectedType() const { return _selectedType; }
    std::optional<DayRange> dateRange() const { return _dateRange; }
    EmployeeRecords::Summary summary() const;
    SummaryStrip *summaryStrip() const { return _page.card.strip; }
    QTableView *table() const { return _page.table; }

private:
    struct Repositories;

    void _buildView();
    QCoro::Task<> _load(quint64 load, EmployeeRecords::Filter filter);
    void _refresh();
    void _refreshActions();
    void _refreshSummary();
    void _refreshContent();
    void _fillTable();
    EmployeeRecords::Filter _filter() const;

    const qint64 _employeeId;
    const QString _employeeName;
    Clock _clock;
    std::shared_ptr<Repositories> _repos;
    ListLoadState _state;

    QList<EmployeeRecords::RecordRow> _records;
    QList<Customer> _customers;
    QList<Supplier> _suppliers;
    bool _sortDescending = true;
    bool _incomeFirst = true;
    QString _selectedType = EmployeeRecords::allTypes;
    bool _isSummaryExpanded = true;
    std::optional<DayRange> _dateRange;
    // The six figures of the rows on screen (the summary strip tracks its own scroll offset and
    // extent and paints its thumb from them).
    double _totalIncome = 0;
    double _totalRemittance = 0;
    double _totalDiscount = 0;
    double _netIncome = 0;
    int _incomeCount = 0;
    int _remittanceCount = 0;
    // The filters of the load whose rows are on screen; the export names them.
    EmployeeRecords::Filter _loadedFilter;

    PartyRecordsView::Page _page;
    PartyRecordsFlow _flow;
};
