#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The CSV writer of the exports: "," between fields, "\r\n" between lines and none after the
// last. A field is put in double quotes only when it holds a comma, a double quote, a carriage
// return or a line feed; a quote inside it is doubled. Every field is text and is written as
// it stands (no trimming, nothing prefixed). What it writes, CsvReader::readRecords reads back.
namespace CsvWriter {

// One field as it stands in a line: quoted only when it has to be.
QString quoteField(const QString &field);

// One line of fields, without a line end. A line of no field is an empty line.
QString writeLine(const QStringList &fields);

// The lines joined by "\r\n"; an empty list gives an empty text.
QString write(const QList<QStringList> &lines);

// The text as a spreadsheet may open it: a cell whose text begins with "=", "+", "-", "@", a tab
// or a carriage return would start a formula there (names and notes come from other members of
// a shared workspace), so it gets a leading "'", inside its quotes when it has them. A number
// ("-450.00", "+¥ 35.00", "1,200") stays a number. Everything else stays as it stands. Only the
// file gets this form; the PDF is built from the text itself and shows what was typed.
QString spreadsheetSafe(const QString &csvText);

} // namespace CsvWriter
