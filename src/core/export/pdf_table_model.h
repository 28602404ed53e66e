#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One line of the summary block, already decided how it is shown.
struct PdfSummaryItem {
    enum class Kind {
        TotalRow, // a "总计" row as wide as the header: a one-row table
        Text,     // a line of fewer than two cells: the line shown as it stands
        Pair,     // first cell as a bold label, second cell as its value
    };
    Kind kind = Kind::Text;
    QString line;      // the whole line as it stands in the text
    QStringList cells; // the line read into cells

    bool operator==(const PdfSummaryItem &) const = default;
};

// What a CSV report text becomes before it is laid out.
struct PdfTableModel {
    QString title;
    QStringList infoLines;
    QStringList header;          // empty when no header line was found
    QList<QStringList> rows;     // each exactly as long as the header
    QList<PdfSummaryItem> summary;

    bool hasTable() const { return !header.isEmpty() && !rows.isEmpty(); }
    bool operator==(const PdfTableModel &) const = default;
};

namespace PdfTableClassifier {

// Sorts the lines of a report text into information lines, header, data rows and summary lines.
// Lines that fit no kind are dropped; this never fails.
PdfTableModel classify(const QString &csvText, const QString &title);

} // namespace PdfTableClassifier
