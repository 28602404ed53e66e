#pragma once

#include "export/pdf_table_model.h"
#include "utils/background_work.h"

#include <QByteArray>
#include <QFont>
#include <QList>

#include <functional>

// Lays out a report model as a PDF document: A4 portrait, 40 pt margins, the title, the
// information lines, one table of the data rows under its header (each cell at most two lines,
// a longer text ending its second line with "…"; the header drawn once at the top of the table)
// and the summary block. Numbers are never broken or cut (see PdfTableGrid). The page flow breaks
// onto new pages by itself and keeps the summary heading on the page of the line that follows it;
// fonts are embedded by the PDF writer.
class PdfTableRenderer {
public:
    struct Fonts {
        QFont regular;
        QFont bold;
    };
    enum class RowKind { Header, Data, Total, SummaryHeading };
    // Where a table row, or the summary heading with its rule, was placed. Positions are in
    // points from the top left corner of the text area of its page.
    struct Placement {
        RowKind kind = RowKind::Data;
        int page = 1; // 1-based
        double top = 0;
        double height = 0;
        QList<double> columnEdges; // rows: the left edge of every column, then the right edge
        double fontPointSize = 0;  // the size of the row's text
    };
    // Told of every table row drawn and of the summary heading, in order.
    using RowObserver = std::function<void(const Placement &)>;

    // A set `cancel` stops the layout at the next row: `render` then throws WorkCancelled.
    explicit PdfTableRenderer(Fonts fonts, RowObserver observer = {}, CancelFlag cancel = {});

    // The finished document as bytes. The whole document is built in memory. Runs on any
    // thread (a QPdfWriter painted by a QPainter needs no UI thread).
    QByteArray render(const PdfTableModel &model) const;

private:
    Fonts _fonts;
    RowObserver _observer;
    CancelFlag _cancel;
};
