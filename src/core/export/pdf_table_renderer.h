#pragma once

#include "export/pdf_table_model.h"

#include <QByteArray>
#include <QFont>

#include <functional>

// Lays out a report model as a PDF document: A4 portrait, 40 pt margins, the title, the
// information lines, one table of the data rows under its header (each cell at most two lines,
// the header drawn once at the top of the table) and the summary block. The page flow breaks onto
// new pages by itself; fonts are embedded by the PDF writer.
class PdfTableRenderer {
public:
    struct Fonts {
        QFont regular;
        QFont bold;
    };
    enum class RowKind { Header, Data, Total };
    // Told of every table row drawn, with its page (1-based).
    using RowObserver = std::function<void(RowKind kind, int page)>;

    explicit PdfTableRenderer(Fonts fonts, RowObserver observer = {});

    // The finished document as bytes. The whole document is built in memory.
    QByteArray render(const PdfTableModel &model) const;

private:
    Fonts _fonts;
    RowObserver _observer;
};
