#pragma once

#include "utils/text/text_input_formatter.h"
#include "widgets/fields/input_decoration.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIcon;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

using TextInputFormatters = std::vector<std::shared_ptr<const TextInputFormatter>>;

// A text input limited to a visual length (wide characters count 2), with a live counter such as
// "12/30" laid over its bottom right corner: grey below the maximum, red once it is reached.
//
// Every change of the text runs through the formatters; an edit that overflows is cut to its
// longest fitting beginning with the caret at its end. While an input method is composing, the
// cut waits until the composition has ended, so a composition is never broken in the middle.
//
// One line (`maxLines` 1) is a QLineEdit; more lines, or no limit, a QPlainTextEdit.
class TextFieldWithCounter : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString &)>;

    explicit TextFieldWithCounter(int maxLength, const InputDecoration &decoration = {}, OnChanged onChanged = {},
                                  std::optional<int> maxLines = std::nullopt, bool autofocus = false,
                                  QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    int maxLength() const { return _maxLength; }

    QLineEdit *lineEdit() const { return _line; }
    QPlainTextEdit *plainTextEdit() const { return _plain; }
    QWidget *editor() const;
    QLabel *counterLabel() const { return _counter; }
    // An icon at the start of the input (20 units): an action of a one-line field, a mark at the
    // top left of a field of several lines, whose text starts to the right of it.
    void setLeadingIcon(const QIcon &icon);

signals:
    void textChanged(const QString &text);

protected:
    // `formatters` replace the field's own VisualLengthFormatter; the counter still counts
    // against `maxLength`.
    TextFieldWithCounter(int maxLength, const InputDecoration &decoration, OnChanged onChanged,
                         std::optional<int> maxLines, bool autofocus, std::optional<TextInputFormatters> formatters,
                         QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;
    // The line below the input (helper or error text).
    void setSupportingText(const QString &text, bool isError);

private:
    TextEditingValue _editorValue() const;
    void _applyValue(const TextEditingValue &value);
    void _replaceLineText(const QString &text);
    void _onEditorTextChanged();
    void _updateCounter();
    void _placeCounter();

    int _maxLength;
    InputDecoration _decoration;
    OnChanged _onChanged;
    TextInputFormatters _formatters;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_plain = nullptr;
    QLabel *_counter = nullptr;
    QLabel *_leadingIcon = nullptr;
    QLabel *_supporting = nullptr;
    TextEditingValue _lastValue;
    bool _applying = false;
    bool _settingText = false; // setText: the program's text, not formatted
    bool _composing = false;
    bool _pendingFormat = false;
};
