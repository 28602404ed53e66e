#pragma once

// "<员工>的记录": the business one employee handled, incomes ("进账") and remittances ("汇款")
// with their customer or supplier, in one table with a total row, filtered by type and date
// range, ordered by date with a tie between the two types, with eight figures and a CSV export.
// Pushed by the employee list's detail dialog ("经办记录") with the employee's id and name; it
// only reads. Every change of a filter or an order reads everything again.

#include "books/employee_records.h"
#include "styling/material_colors.h"
#include "views/statements/party_records_screen.h"

// What sets the employee's records apart: incomes and remittances with their customer or
// supplier, a type drop-down, money figures, in purple.
struct EmployeeRecordsKind {
    struct Repositories;
    using Row = EmployeeRecords::RecordRow;
    using Summary = EmployeeRecords::Summary;
    using Sources = EmployeeRecords::Sources;
    struct Loaded {
        QList<Row> rows;
    };
    static constexpr const MaterialSwatch &swatch = MaterialColors::purple;

    static QString objectName() { return QStringLiteral("employeeRecordsScreen"); }
    static QString allChoice() { return EmployeeRecords::allTypes; }
    static const PartyRecords::RecordKinds &kinds();
    static PartyRecordsView::PageLook look();
    static QString emptyHint(const QString &type);
    // Reads customers, suppliers, incomes and remittances.
    static QCoro::Task<Sources> read(std::shared_ptr<Repositories> repos);
    static Loaded build(Sources sources, const RecordsScreenFilter &filter);
    static Summary summarize(const QList<Row> &rows) { return EmployeeRecords::calculateSummary(rows); }
    static void showChoices(QComboBox *box, const Loaded &loaded, const QString &selected);
    static QList<SummaryStrip::Item> summaryItems(const Loaded &loaded, const Summary &s);
    static QVariant cell(const Row &row, int column, int role);
    static QVariant totalCell(const Loaded &loaded, const Summary &s, int column, int role);
    static ExportText textForExport(const Loaded &loaded, const Summary &s, const QString &employeeName,
                                    const RecordsScreenFilter &filter, std::optional<QString> username, const Clock &clock);
    static QString exportBaseName(const QString &employeeName, const QString &type) {
        return EmployeeRecords::exportBaseName(employeeName, type);
    }
};

class EmployeeRecordsScreen : public PartyRecordsScreen<EmployeeRecordsKind> {
    Q_OBJECT
public:
    EmployeeRecordsScreen(qint64 employeeId, QString employeeName, QWidget *parent = nullptr);
    // `openDateRange` opens the picker (the shared one when empty); tests script it.
    EmployeeRecordsScreen(qint64 employeeId, QString employeeName, Clock clock, DateRangeOpener openDateRange,
                          QWidget *parent = nullptr);

    void toggleIncomeFirst() { _toggleTie(); }
    void selectType(const QString &type) { _selectChoice(type); }

    qint64 employeeId() const { return partyId(); }
    QString employeeName() const { return partyName(); }
    bool incomeFirst() const { return tieFirst(); }
    QString selectedType() const { return selectedChoice(); }
};
