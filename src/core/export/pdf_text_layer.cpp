#include "export/pdf_text_layer.h"

#include <QRawFont>
#include <QString>

namespace {

// Kangxi radicals and the CJK radicals supplement: below the unified ideographs, so they are the
// code points QPdfWriter picks for a shared glyph.
constexpr char32_t firstRadical = 0x2E80;
constexpr char32_t lastRadical = 0x2FDF;
constexpr char32_t firstIdeograph = 0x4E00;
constexpr char32_t lastIdeograph = 0x9FFF;

QString codePoints(char32_t first, char32_t last) {
    QString text;
    text.reserve(qsizetype(last - first + 1));
    for (char32_t c = first; c <= last; ++c)
        text.append(QChar(char16_t(c)));
    return text;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Replaces the four-digit destination `<XXXX>` at `at` when it is a radical of the map.
void replaceDestination(QByteArray &pdf, qsizetype at, const QHash<char32_t, char32_t> &radicals) {
    bool ok = false;
    const char32_t code = char32_t(pdf.mid(at + 1, 4).toUInt(&ok, 16));
    const auto found = radicals.constFind(code);
    if (!ok || found == radicals.cend())
        return;
    const QByteArray replacement = QByteArray::number(quint32(*found), 16).toUpper().rightJustified(4, '0');
    pdf.replace(at + 1, 4, replacement);
}

// The hex tokens of one map block, `<...>` or `[`/`]`, each with where it starts.
struct CmapToken {
    qsizetype at;
    qsizetype length; // 0 for a bracket
    char bracket;
};

QList<CmapToken> cmapTokens(const QByteArray &pdf, qsizetype from, qsizetype to) {
    QList<CmapToken> out;
    for (qsizetype i = from; i < to; ++i) {
        const char c = pdf.at(i);
        if (c == '[' || c == ']') {
            out.append({i, 0, c});
        } else if (c == '<') {
            qsizetype end = i + 1;
            while (end < to && isHexDigit(pdf.at(end)))
                ++end;
            if (end < to && pdf.at(end) == '>') {
                out.append({i, end - i - 1, 0});
                i = end;
            }
        }
    }
    return out;
}

// Walks the blocks between `begin` and `end` keywords; `mend` gets each block's tokens.
template <typename Mend>
void eachBlock(QByteArray &pdf, const QByteArray &begin, const QByteArray &end, Mend mend) {
    qsizetype from = 0;
    while ((from = pdf.indexOf(begin, from)) >= 0) {
        const qsizetype stop = pdf.indexOf(end, from);
        if (stop < 0)
            return;
        mend(cmapTokens(pdf, from + begin.size(), stop));
        from = stop + end.size();
    }
}

} // namespace

QHash<char32_t, char32_t> PdfTextLayer::radicalsSharingGlyphs(const QList<QFont> &fonts) {
    QHash<char32_t, char32_t> radicals;
    const QString ideographs = codePoints(firstIdeograph, lastIdeograph);
    const QString radicalText = codePoints(firstRadical, lastRadical);
    for (const QFont &font : fonts) {
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            continue;
        QHash<quint32, char32_t> ideographOfGlyph;
        const QList<quint32> ideographGlyphs = raw.glyphIndexesForString(ideographs);
        for (qsizetype i = 0; i < ideographGlyphs.size(); ++i)
            if (ideographGlyphs.at(i) != 0 && !ideographOfGlyph.contains(ideographGlyphs.at(i)))
                ideographOfGlyph.insert(ideographGlyphs.at(i), firstIdeograph + char32_t(i));
        const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(radicalText);
        for (qsizetype i = 0; i < radicalGlyphs.size(); ++i) {
            const auto found = ideographOfGlyph.constFind(radicalGlyphs.at(i));
            if (radicalGlyphs.at(i) != 0 && found != ideographOfGlyph.cend())
                radicals.insert(firstRadical + char32_t(i), *found);
        }
    }
    return radicals;
}

QByteArray PdfTextLayer::readAsWritten(QByteArray pdf, const QHash<char32_t, char32_t> &radicals) {
    if (radicals.isEmpty())
        return pdf;
    // QPdfWriter writes its maps as ranges: "<first> <last> [<dst> ...]", or "<first> <last>
    // <dst>" for consecutive code points, of which only a range of one glyph can be a lone radical.
    eachBlock(pdf, "beginbfrange", "endbfrange", [&](const QList<CmapToken> &block) {
        qsizetype i = 0;
        while (i + 2 < block.size()) {
            const CmapToken &first = block.at(i);
            const CmapToken &last = block.at(i + 1);
            if (block.at(i + 2).bracket == '[') {
                qsizetype j = i + 3;
                for (; j < block.size() && block.at(j).bracket != ']'; ++j)
                    if (block.at(j).length == 4)
                        replaceDestination(pdf, block.at(j).at, radicals);
                i = j + 1;
                continue;
            }
            const bool single = pdf.mid(first.at, first.length + 2) ==
                                pdf.mid(last.at, last.length + 2);
            if (single && block.at(i + 2).length == 4)
                replaceDestination(pdf, block.at(i + 2).at, radicals);
            i += 3;
        }
    });
    return pdf;
}
