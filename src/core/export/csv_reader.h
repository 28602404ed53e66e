#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One record of a CSV text: its text as it stands (quotes included, without its line end, be it a
// line feed or a carriage return and a line feed) and its cells.
struct CsvRecord {
    QString line;
    QStringList cells;
};

// The small CSV reader of the exports. Cells are trimmed of white space at both ends; a quoted
// cell keeps its commas and line breaks, and a doubled quote inside it stands for one quote.
namespace CsvReader {

// The cells of one record (at least one: an empty text gives one empty cell).
QStringList parseLine(const QString &line);

// Splits the text into records at every line feed outside quotes; a leading byte-order mark
// (U+FEFF) is skipped. A quote that is never closed
// does not swallow the rest of the text: that record ends at its own first line feed.
QList<CsvRecord> readRecords(const QString &text);

} // namespace CsvReader
