#pragma once

#include "utils/text/text_input_formatter.h"

#include <QString>

// Display columns of one code point: 2 for the wide CJK ranges (unified ideographs and their
// extension A, CJK symbols and punctuation, hiragana and katakana, half- and full-width forms),
// 1 for everything else.
int visualWidthOf(char32_t codePoint);

// The visual length of a text: the sum of the widths of its code points (a valid surrogate pair
// is one code point; an unpaired surrogate counts as one).
int getVisualLength(const QString &text);

// The longest prefix of `text`, cut at a code-point boundary, whose visual length is at most
// `maximum`.
QString visualPrefix(const QString &text, int maximum);

// Limits an input to a visual length. An edit that overflows is cut from the end of the new text
// (the old value is not consulted) and the caret goes to the end of what is kept.
class VisualLengthFormatter : public TextInputFormatter {
public:
    explicit VisualLengthFormatter(int maxLength) : _maxLength(maxLength) {}

    int maxLength() const { return _maxLength; }
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;

private:
    int _maxLength;
};
