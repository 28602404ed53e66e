#include "export/csv_reader.h"

namespace CsvReader {

QStringList parseLine(const QString &line) {
    QStringList cells;
    QString cell;
    bool inQuotes = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (inQuotes && i + 1 < n && line.at(i + 1) == u'"') {
                cell.append(u'"');
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == u',' && !inQuotes) {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell.append(c);
        }
    }
    cells.append(cell.trimmed());
    return cells;
}

namespace {

// The end (index of the terminating line feed, or the text's size) of the record that starts at
// `start`, honouring quotes; -1 when a quote opened in it is never closed.
qsizetype quotedRecordEnd(const QString &text, qsizetype start) {
    bool inQuotes = false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"')
            inQuotes = !inQuotes; // a doubled quote flips twice: no net change
        else if (c == u'\n' && !inQuotes)
            return i;
    }
    return inQuotes ? -1 : text.size();
}

} // namespace

QList<CsvRecord> readRecords(const QString &text) {
    QList<CsvRecord> records;
    // The byte-order mark that CSV files written for the user begin with is no part of a cell.
    qsizetype start = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    while (start <= text.size()) {
        qsizetype end = quotedRecordEnd(text, start);
        if (end < 0) {
            end = text.indexOf(u'\n', start);
            if (end < 0)
                end = text.size();
        }
        QString line = text.mid(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        records.append({line, parseLine(line)});
        start = end + 1;
    }
    return records;
}

} // namespace CsvReader
