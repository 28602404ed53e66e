/*
 * Sorts the records of a report's CSV text into info lines, a header, data rows and summary items,
 * judging by wording and cell count. One pass carries two flags, whether a header is still
 * expected and whether the summary has begun, and each record takes the first branch that fits, so
 * the order of the tests matters. Summary records are collected during the pass and given their
 * kind after it.
 */
#include "export/csv_reader.h"
#include "export/pdf_table_model.h"

#include <array>

namespace {

const std::array<QString, 12> infoMarkers = {
    QStringLiteral("报告"),     QStringLiteral("用户:"),     QStringLiteral("导出时间:"), QStringLiteral("产品名称:"),
    QStringLiteral("关联供应商:"), QStringLiteral("客户:"),     QStringLiteral("供应商:"),   QStringLiteral("日期范围:"),
    QStringLiteral("日期筛选:"), QStringLiteral("类型筛选:"), QStringLiteral("员工:"),     QStringLiteral("筛选"),
};

const std::array<QString, 17> knownColumns = {
    QStringLiteral("日期"),   QStringLiteral("类型"),     QStringLiteral("产品"),   QStringLiteral("数量"),
    QStringLiteral("单位"),   QStringLiteral("客户"),     QStringLiteral("供应商"), QStringLiteral("客户/供应商"),
    QStringLiteral("金额"),   QStringLiteral("优惠"),     QStringLiteral("付款方式"), QStringLiteral("备注"),
    QStringLiteral("进价"),   QStringLiteral("售价"),     QStringLiteral("交易方"), QStringLiteral("总售价"),
    QStringLiteral("总进价"),
};

const QString totalMarker = QStringLiteral("总计");

template <std::size_t N>
bool containsAny(const QString &text, const std::array<QString, N> &words) {
    for (const QString &word : words)
        if (text.contains(word))
            return true;
    return false;
}

bool isInfoLine(const QStringList &cells) {
    return cells.size() == 1 && containsAny(cells.first().trimmed(), infoMarkers);
}

bool isHeaderLine(const QStringList &cells) {
    if (cells.size() < 2)
        return false;
    const QString joined = cells.join(u' ');
    // Names match as parts of the text, so a column "产品名称" counts through "产品".
    const bool knownName = containsAny(joined, knownColumns);
    const bool noColon = !joined.contains(u':');
    const bool noTotal = !cells.first().trimmed().contains(totalMarker);
    if (knownName && noColon && noTotal)
        return true;
    // Unknown column names are accepted from three cells up: "A,B,C" is a header, "A,B" is not.
    return cells.size() >= 3 && noColon && noTotal && !joined.contains(QStringLiteral("报告"));
}

bool isSummaryLine(const CsvRecord &record) {
    // The total marker counts in the first cell alone, so a note further along a data row that
    // mentions it does not start the summary; the other two phrases count anywhere in the line.
    return record.cells.first().trimmed().contains(totalMarker) || record.line.contains(QStringLiteral("汇总信息")) ||
           record.line.contains(QStringLiteral("汇总统计"));
}

// Gives a row exactly the header's width: under four columns, a row of three cells gains an empty
// one and a row of five loses its last.
QStringList fitToHeader(QStringList cells, qsizetype width) {
    if (cells.size() > width)
        cells.resize(width);
    while (cells.size() < width)
        cells.append(QString());
    return cells;
}

PdfSummaryItem summaryItem(const CsvRecord &record, const QStringList &header) {
    PdfSummaryItem item;
    item.line = record.line;
    item.cells = record.cells;
    // Here the first cell must equal the marker and the cell count must match the header. Under
    // eight columns "总计,100" is therefore a pair, not a total row.
    if (!header.isEmpty() && record.cells.first().trimmed() == totalMarker && record.cells.size() == header.size())
        item.kind = PdfSummaryItem::Kind::TotalRow;
    else if (record.cells.size() < 2)
        item.kind = PdfSummaryItem::Kind::Text;
    else
        item.kind = PdfSummaryItem::Kind::Pair;
    return item;
}

} // namespace

namespace PdfTableClassifier {

PdfTableModel classify(const QString &csvText, const QString &title) {
    PdfTableModel model;
    model.title = title;
    QList<CsvRecord> summaryRecords;
    bool headerExpected = true;
    bool summaryMode = false;

    for (const CsvRecord &record : CsvReader::readRecords(csvText)) {
        // A line of bare commas is not blank and goes on to the tests below.
        if (record.line.trimmed().isEmpty())
            continue;
        const QStringList &cells = record.cells;
        if (headerExpected && !summaryMode && isInfoLine(cells)) {
            model.infoLines.append(cells.first().trimmed());
        } else if (headerExpected && isHeaderLine(cells)) {
            // The first match is final: later records are not tested as headers, so a data row
            // that contains a column name stays a row.
            model.header = cells;
            headerExpected = false;
        } else if (isSummaryLine(record)) {
            summaryRecords.append(record);
            summaryMode = true;
        } else if (!headerExpected && !summaryMode && cells.size() >= 2) {
            // A record of one cell that comes after the header and is no summary line fits no
            // branch and is left out of the model.
            model.rows.append(fitToHeader(cells, model.header.size()));
        } else if (summaryMode && cells.size() >= 2) {
            summaryRecords.append(record);
        }
    }

    // The summary is shown against the final header, so it is resolved once the text is read.
    for (const CsvRecord &record : summaryRecords)
        model.summary.append(summaryItem(record, model.header));
    return model;
}

} // namespace PdfTableClassifier
