#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>

// The text layer of the PDF documents, by which a viewer's search and copy read them. QPdfWriter
// maps each glyph back to the lowest code point that the font maps to it. In CJK fonts such as
// Noto Sans SC the Kangxi and CJK radicals share their glyphs with the common characters, so 大
// would read back as ⼤ and 户 as ⼾. The radicals are put right after writing.
namespace PdfTextLayer {

// The radicals of these fonts whose glyph is also that of a unified ideograph, each with that
// ideograph. Empty for a font whose radicals have glyphs of their own.
QHash<char32_t, char32_t> radicalsSharingGlyphs(const QList<QFont> &fonts);

// The document with every radical of `radicals` in its ToUnicode maps replaced by its ideograph.
// Every byte outside those maps, and the length of each, stays as it was.
QByteArray readAsWritten(QByteArray pdf, const QHash<char32_t, char32_t> &radicals);

} // namespace PdfTextLayer
