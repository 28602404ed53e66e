/*
 * Turns fields into CSV text and, in a separate pass, rewrites finished CSV text so that a
 * spreadsheet does not take its cells for formulas. Writing builds up from field to line to text,
 * with quoting decided field by field. The safe form walks the text cell by cell, tests the
 * unquoted value and copies the raw cell and its separator, adding at most an apostrophe.
 */
#include "export/csv_writer.h"

#include "export/pdf_table_grid.h"

namespace {

bool startsSpreadsheetFormula(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Where the cell that starts at `start` ends: at the comma or line end after it, outside quotes.
qsizetype csvCellEnd(const QString &text, qsizetype start) {
    const qsizetype n = text.size();
    qsizetype i = start;
    if (i < n && text.at(i) == u'"') {
        for (++i; i < n; ++i) {
            if (text.at(i) != u'"')
                continue;
            if (i + 1 < n && text.at(i + 1) == u'"')
                ++i; // a doubled quote stands for one
            else
                break;
        }
    }
    while (i < n && text.at(i) != u',' && text.at(i) != u'\n' && text.at(i) != u'\r')
        ++i;
    return i;
}

// The cell's value: without its quotes, a doubled quote read as one.
QString csvCellValue(QStringView cell) {
    if (!cell.startsWith(u'"'))
        return cell.toString();
    QString value = cell.mid(1).toString();
    if (value.endsWith(u'"'))
        value.chop(1);
    return value.replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

bool needsFormulaGuard(const QString &value) {
    if (value.isEmpty() || !startsSpreadsheetFormula(value.front()))
        return false;
    // A number is exempt only without white space around it: "-450.00" passes, while "-450.00 " or
    // a number behind a tab is guarded.
    return value != value.trimmed() || !PdfTableStyle::isNumberText(value);
}

} // namespace

namespace CsvWriter {

QString quoteField(const QString &field) {
    const bool needsQuotes = field.contains(u',') || field.contains(u'"') || field.contains(u'\r') ||
                             field.contains(u'\n');
    if (!needsQuotes)
        return field;
    QString quoted = field;
    // Inner quotes are doubled before the outer pair is added; the other way round the outer pair
    // would be doubled too.
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString writeLine(const QStringList &fields) {
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted.append(quoteField(field));
    return quoted.join(u',');
}

QString write(const QList<QStringList> &lines) {
    QStringList written;
    written.reserve(lines.size());
    for (const QStringList &line : lines)
        written.append(writeLine(line));
    return written.join(QStringLiteral("\r\n"));
}

QString spreadsheetSafe(const QString &csvText) {
    QString safe;
    safe.reserve(csvText.size() + csvText.size() / 64);
    const qsizetype n = csvText.size();
    qsizetype start = 0;
    // For "a\r\n=b" the cells are "a", an empty one between "\r" and "\n", and "=b", which becomes
    // "'=b". The loop ends on the cell's end, not on the start, so a text ending in a comma still
    // gets its last, empty cell.
    while (true) {
        const qsizetype end = csvCellEnd(csvText, start);
        const QStringView cell = QStringView(csvText).mid(start, end - start);
        if (needsFormulaGuard(csvCellValue(cell))) {
            const qsizetype at = cell.startsWith(u'"') ? 1 : 0;
            safe += cell.left(at);
            safe += u'\'';
            safe += cell.mid(at);
        } else {
            safe += cell;
        }
        if (end >= n)
            break;
        safe += csvText.at(end); // the comma or line end
        start = end + 1;
    }
    return safe;
}

} // namespace CsvWriter
