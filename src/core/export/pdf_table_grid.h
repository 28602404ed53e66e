#pragma once

#include "export/pdf_table_model.h"

#include <QFont>
#include <QList>
#include <QString>

class QPaintDevice;

// Text sizes and cell spaces of the report table, in points.
namespace PdfTableStyle {
inline constexpr double headerPointSize = 9;
inline constexpr double dataPointSize = 8;
inline constexpr double totalPointSize = 9;
// The data font steps down by this much, not below the smallest size, until the numbers fit.
inline constexpr double smallestDataPointSize = 6;
inline constexpr double pointSizeStep = 0.5;
inline constexpr double headerPaddingPt = 6;
inline constexpr double dataPaddingPt = 4;

// Unshaped: Han and Latin need no shaping, and a glyph that shaping puts in place of the
// character's own (digits beside Latin letters in Noto Sans SC) has no way back to its character
// in the PDF's text layer, so search and copy would lose it.
inline QFont sized(QFont font, double points, bool bold) {
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

// A money amount or a quantity as the reports write it: a sign, "¥" (with or without a blank
// after it), digits with group separators and decimals. Such a text is never broken or cut.
bool isNumberText(const QString &text);

// The part of a cell's text that must stay on one line: the whole of a number text, the first
// word of a text that starts with a date ("2024-03-05", "2024-03-05T14:07:09"; the time after a
// blank may go to the next line), else nothing.
QString unbreakablePart(const QString &text);
} // namespace PdfTableStyle

// The columns of a report's table, shared by its header, its data rows and its total row, and
// the sizes of the data and total text.
//
// A table whose numbers and dates fit in equal columns keeps equal columns and the usual sizes.
// Otherwise a column holding numbers or dates is as wide as its widest one (in the font it is
// drawn in, with the cell's space) and the other columns share the rest equally; when these
// alone do not fit, leaving the others room for a couple of characters, the data font (and the
// total row with it) steps down. Only when even the smallest size is too wide do the columns share the
// width in proportion to what they need, and a number may then be cut (with the cut mark).
struct PdfTableGrid {
    QList<double> edges; // device units from the left margin: each column's left edge, then the right edge
    double dataPointSize = PdfTableStyle::dataPointSize;
    double totalPointSize = PdfTableStyle::totalPointSize;

    // `width` is the table's width in units of `device`, `scale` its units per point.
    static PdfTableGrid compute(const PdfTableModel &model, const QFont &regular, const QFont &bold, double width,
                                double scale, QPaintDevice *device);
};
