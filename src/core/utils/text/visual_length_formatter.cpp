/*
 * Measures and cuts texts by display columns instead of UTF-16 units. One walk over the code
 * points serves both jobs, so measuring and cutting agree on widths and a valid surrogate pair is
 * never split. The formatter measures first and cuts only what is too wide.
 */
#include "utils/text/visual_length_formatter.h"

#include <QStringView>

namespace {

// Calls `visit(codePoint, utf16Length)` for each code point of the text until it returns false.
template <typename Visit>
void forEachCodePoint(const QString &text, Visit visit) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        char32_t cp = c.unicode();
        int units = 1;
        // The bound test has to come first: a high surrogate at the end has no partner to read and
        // is visited alone, one unit long.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        if (!visit(cp, units))
            return;
        i += units;
    }
}

} // namespace

int visualWidthOf(char32_t cp) {
    const bool wide = (cp >= 0x4E00 && cp <= 0x9FFF)    // CJK unified ideographs
                      || (cp >= 0x3400 && cp <= 0x4DBF) // extension A
                      || (cp >= 0x3000 && cp <= 0x303F) // CJK symbols and punctuation
                      || (cp >= 0x3040 && cp <= 0x30FF) // hiragana and katakana
                      || (cp >= 0xFF00 && cp <= 0xFFEF); // half- and full-width forms
    return wide ? 2 : 1;
}

int getVisualLength(const QString &text) {
    int length = 0;
    forEachCodePoint(text, [&](char32_t cp, int) {
        length += visualWidthOf(cp);
        return true;
    });
    return length;
}

QString visualPrefix(const QString &text, int maximum) {
    int length = 0;
    qsizetype end = 0;
    forEachCodePoint(text, [&](char32_t cp, int units) {
        const int width = visualWidthOf(cp);
        // A wide character that would straddle the limit is left out: with maximum 3, two
        // ideographs reach 2, then 2 + 2 > 3 stops the walk with one kept.
        if (length + width > maximum)
            return false;
        length += width;
        end += units;
        return true;
    });
    return text.left(end);
}

TextEditingValue VisualLengthFormatter::formatEditUpdate(const TextEditingValue &,
                                                         const TextEditingValue &newValue) const {
    if (_maxLength >= getVisualLength(newValue.text))
        return newValue;
    return TextEditingValue::collapsedAtEnd(visualPrefix(newValue.text, _maxLength));
}
