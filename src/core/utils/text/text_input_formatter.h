#pragma once

#include <QString>

// The state of a text input at one moment: its text, the selection (a caret when both ends are
// equal) and the range an input method is still composing. Positions are UTF-16 offsets into
// `text`, as Qt's editors count them; -1 stands for "none".
struct TextEditingValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    static TextEditingValue collapsedAtEnd(const QString &text) {
        return TextEditingValue{text, int(text.size()), int(text.size()), -1, -1};
    }
    bool operator==(const TextEditingValue &) const = default;
};

// Rewrites an edit of a text input before it is shown: it gets the value before the edit and the
// value the edit proposes, and returns the value to show.
class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                              const TextEditingValue &newValue) const = 0;
};
