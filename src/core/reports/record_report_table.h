#pragma once

// The table of a record report (sales, returns, purchases, the total sales) as its table
// screen shows it and exports it: the cells of each record, the summary band and the CSV text.
// One description per kind of report; the screens only lay it out.

#include "models/records/party.h"
#include "utils/json_utils.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a report hands its table screen: its shown records in order, the lookup lists, its two
// totals and its filters. Nothing here is changed or copied by the table.
struct ReportTableData {
    QList<Json> records;
    QList<Json> parties;  // customers or suppliers as their toJson maps
    QList<Json> products; // Product::toJson maps
    double totalQuantity = 0;
    double totalAmount = 0;
    std::optional<QString> selectedProduct;
    std::optional<qint64> selectedPartyId;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    QList<Party> partyModels; // names the party filter in the export
};

class RecordReportTable {
public:
    enum class Kind { sales, returns, purchases, totalSales };
    // How a cell or figure is drawn: its colour, and for the kind column a badge.
    enum class Tone { plain, blue, red, green };

    struct Cell {
        QString text;
        Tone tone = Tone::plain;
        bool bold = false;
        bool badge = false;
    };
    struct Figure {
        QString label;
        QString value;
        Tone tone = Tone::plain;
    };

    RecordReportTable(Kind kind, ReportTableData data);

    Kind kind() const { return _kind; }
    const ReportTableData &data() const { return _data; }
    int rowCount() const { return int(_data.records.size()); }

    QString title() const;     // "采购统计表格"
    QString emptyText() const; // "暂无采购数据"
    QStringList columns() const;
    Cell cell(int row, int column) const;
    // The three figures of the summary band.
    QList<Figure> summary() const;

    // The CSV text: title lines, filter lines, header, one line per record, closing lines,
    // "\n" after each line. A field holding a comma, a quote or a line break is quoted.
    QString csvText(const std::optional<QString> &username, const Clock &clock) const;
    // "尿素_张三_销售统计", "采购统计".
    QString baseName() const;

    // The report number format: none "0", a number as it is, a text read as a real (0 when
    // it is no number); whole values without decimals.
    static QString formatNumber(const Json &value);
    // "2024-05-01".
    static QString formatDate(const QDate &date);

private:
    QString _noun() const;       // "采购统计"
    QString _partyLabel() const; // "客户" / "供应商"
    QString _unknownParty() const;
    const char *_dateKey() const;
    const char *_partyKey() const;
    const char *_totalKey() const;
    QString _unitOf(const Json &record) const;
    QString _partyOf(const Json &record) const;
    QString _filterPartyName() const;
    std::optional<double> _total(const Json &record) const;
    QStringList _csvFields(const Json &record) const;

    Kind _kind;
    ReportTableData _data;
    // Built once: the first product of a name, the first party of an id.
    QHash<QString, QString> _units;
    QHash<qint64, QString> _partyNames;
};
