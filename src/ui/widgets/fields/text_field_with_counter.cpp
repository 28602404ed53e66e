#include "widgets/fields/text_field_with_counter.h"

#include "styling/component_styles.h"
#include "utils/text/visual_length_formatter.h"

#include <QEvent>
#include <QIcon>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

constexpr int kCounterRight = 12;
constexpr int kCounterBottom = 8;
// Where a field of several lines shows its leading icon: level with its first line of text.
constexpr int kLeadingIconSize = 20;
constexpr int kLeadingIconLeft = 10;
constexpr int kLeadingIconTop = 8;

// QPlainTextEdit keeps its viewport margins to itself; the counter needs room at the bottom.
class CounterPlainTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    using QPlainTextEdit::setViewportMargins;
};

QLabel *smallLabel(QWidget *parent, const QString &name, const QString &text) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setVisible(!text.isEmpty());
    return label;
}

} // namespace

TextFieldWithCounter::TextFieldWithCounter(int maxLength, const InputDecoration &decoration, OnChanged onChanged,
                                           std::optional<int> maxLines, bool autofocus, QWidget *parent)
    : TextFieldWithCounter(maxLength, decoration, std::move(onChanged), maxLines, autofocus, std::nullopt, parent) {}

TextFieldWithCounter::TextFieldWithCounter(int maxLength, const InputDecoration &decoration, OnChanged onChanged,
                                           std::optional<int> maxLines, bool autofocus,
                                           std::optional<TextInputFormatters> formatters, QWidget *parent)
    : QWidget(parent), _maxLength(maxLength), _decoration(decoration), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("textFieldWithCounter"));
    _formatters = formatters ? std::move(*formatters)
                             : TextInputFormatters{std::make_shared<VisualLengthFormatter>(maxLength)};

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(smallLabel(this, QStringLiteral("fieldLabel"), decoration.labelText));

    QWidget *editorWidget = nullptr;
    if (maxLines == 1) {
        _line = new QLineEdit(this);
        _line->setPlaceholderText(decoration.hintText);
        connect(_line, &QLineEdit::textChanged, this, &TextFieldWithCounter::_onEditorTextChanged);
        editorWidget = _line;
    } else {
        auto *plain = new CounterPlainTextEdit(this);
        _plain = plain;
        _plain->setPlaceholderText(decoration.hintText);
        _plain->setTabChangesFocus(true);
        const int lines = maxLines.value_or(3);
        const QFontMetrics fm(_plain->font());
        _plain->setFixedHeight(fm.lineSpacing() * qMax(1, lines) + 2 * int(_plain->document()->documentMargin()) +
                               2 * _plain->frameWidth() + 24 + fm.height());
        plain->setViewportMargins(0, 0, 0, fm.height());
        connect(_plain, &QPlainTextEdit::textChanged, this, &TextFieldWithCounter::_onEditorTextChanged);
        _plain->verticalScrollBar()->installEventFilter(this);
        editorWidget = _plain;
    }
    editorWidget->setObjectName(QStringLiteral("textInput"));
    editorWidget->installEventFilter(this);
    layout->addWidget(editorWidget);

    _counter = new QLabel(editorWidget);
    _counter->setObjectName(QStringLiteral("counterText"));
    _counter->setTextFormat(Qt::PlainText);
    _counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont counterFont = _counter->font();
    counterFont.setPixelSize(10);
    _counter->setFont(counterFont);

    _supporting = smallLabel(this, QStringLiteral("supportingText"), QString());
    layout->addWidget(_supporting);
    if (!decoration.errorText.isEmpty())
        setSupportingText(decoration.errorText, true);
    else
        setSupportingText(decoration.helperText, false);

    _lastValue = _editorValue();
    _updateCounter();
    if (autofocus)
        editorWidget->setFocus();
}

QWidget *TextFieldWithCounter::editor() const {
    if (_line)
        return _line;
    return _plain;
}

QString TextFieldWithCounter::text() const { return _line ? _line->text() : _plain->toPlainText(); }

void TextFieldWithCounter::setText(const QString &text) {
    // A text put in by the program (a stored note, a name as the books hold it) is shown whole:
    // the limits are for typing. Cut here, a note longer than the limit that another client
    // stored would be saved back cut by an edit that never touched it.
    QScopedValueRollback guard(_settingText, true);
    if (_line)
        _line->setText(text);
    else
        _plain->setPlainText(text);
}

void TextFieldWithCounter::setSupportingText(const QString &text, bool isError) {
    _supporting->setText(text);
    _supporting->setVisible(!text.isEmpty());
    const AppTheme::Brand brand = ComponentStyles::brand();
    _supporting->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg((isError ? brand.strongError : brand.mutedText).name()));
    // The field's border turns red with its error, as an outlined input does.
    ComponentStyles::setState(editor(), "invalid", isError);
}

TextEditingValue TextFieldWithCounter::_editorValue() const {
    if (_line) {
        if (_line->hasSelectedText()) {
            const int start = _line->selectionStart();
            const int end = start + int(_line->selectedText().size());
            const bool caretAtStart = _line->cursorPosition() == start;
            return {_line->text(), caretAtStart ? end : start, caretAtStart ? start : end, -1, -1};
        }
        return {_line->text(), _line->cursorPosition(), _line->cursorPosition(), -1, -1};
    }
    const QTextCursor c = _plain->textCursor();
    return {_plain->toPlainText(), c.anchor(), c.position(), -1, -1};
}

void TextFieldWithCounter::_applyValue(const TextEditingValue &value) {
    QScopedValueRollback guard(_applying, true);
    const int base = value.selectionBase >= 0 ? value.selectionBase : int(value.text.size());
    const int extent = value.selectionExtent >= 0 ? value.selectionExtent : base;
    if (_line) {
        if (_line->text() != value.text)
            _replaceLineText(value.text);
        if (base == extent)
            _line->setCursorPosition(base);
        else
            _line->setSelection(base, extent - base);
        return;
    }
    const QString current = _plain->toPlainText();
    if (current != value.text) {
        if (current.startsWith(value.text)) {
            // The cut joins the edit that overflowed: one undo step takes both back.
            QTextCursor tail(_plain->document());
            tail.setPosition(int(value.text.size()));
            tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            tail.joinPreviousEditBlock();
            tail.removeSelectedText();
            tail.endEditBlock();
        } else {
            _plain->setPlainText(value.text);
        }
    }
    QTextCursor c = _plain->textCursor();
    c.setPosition(qMin(base, _plain->document()->characterCount() - 1));
    c.setPosition(qMin(extent, _plain->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    _plain->setTextCursor(c);
}

void TextFieldWithCounter::_replaceLineText(const QString &text) {
    // Take back the edit that overflowed and make the one that fits in its place, so that the
    // history holds only fitting texts and one undo returns to the text before the edit. A cut
    // stored as an edit of its own would be undone into the overflowing text and cut again.
    _line->undo();
    const QString before = _line->text();
    if (before != _lastValue.text) {
        // The history did not lead back (several edits were merged, or there is none).
        _line->setText(text);
        return;
    }
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < text.size() && before.at(prefix) == text.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < text.size() - prefix &&
           before.at(before.size() - 1 - suffix) == text.at(text.size() - 1 - suffix))
        ++suffix;
    _line->setSelection(int(prefix), int(before.size() - prefix - suffix));
    _line->insert(text.mid(prefix, text.size() - prefix - suffix));
}

void TextFieldWithCounter::_onEditorTextChanged() {
    if (_applying)
        return;
    if (_composing) {
        // The input method is still composing: cut once it has finished.
        _pendingFormat = true;
        _updateCounter();
        return;
    }
    _pendingFormat = false;
    const TextEditingValue proposed = _editorValue();
    TextEditingValue value = proposed;
    if (!_settingText)
        for (const auto &formatter : _formatters)
            value = formatter->formatEditUpdate(_lastValue, value);
    if (value != proposed)
        _applyValue(value);
    _lastValue = _editorValue();
    _updateCounter();
    emit textChanged(_lastValue.text);
    if (_onChanged)
        _onChanged(_lastValue.text);
}

void TextFieldWithCounter::_updateCounter() {
    const int length = getVisualLength(text());
    _counter->setText(QStringLiteral("%1/%2").arg(length).arg(_maxLength));
    // Set on every change of the text, so the counter follows the style at the next keystroke.
    const AppTheme::Brand brand = ComponentStyles::brand();
    // Grey enough to read on the field's light fill; red once the limit is reached.
    const QColor colour = length >= _maxLength ? brand.errorMid : brand.mutedText;
    _counter->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none; padding: 0px;").arg(colour.name()));
    _counter->adjustSize();
    if (_line) {
        const QMargins m = _line->textMargins();
        _line->setTextMargins(m.left(), m.top(), _counter->width() + kCounterRight, m.bottom());
    }
    _placeCounter();
}

void TextFieldWithCounter::setLeadingIcon(const QIcon &icon) {
    if (_line) {
        _line->addAction(icon, QLineEdit::LeadingPosition);
        return;
    }
    if (!_leadingIcon) {
        _leadingIcon = new QLabel(_plain);
        _leadingIcon->setObjectName(QStringLiteral("leadingIcon"));
        _leadingIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
        _leadingIcon->setFixedSize(kLeadingIconSize, kLeadingIconSize);
        // The text starts beside the icon, on every line; the counter keeps its room below.
        static_cast<CounterPlainTextEdit *>(_plain)->setViewportMargins(kLeadingIconSize + 8, 0, 0,
                                                                         QFontMetrics(_plain->font()).height());
    }
    _leadingIcon->setPixmap(icon.pixmap(kLeadingIconSize, kLeadingIconSize));
    _leadingIcon->move(kLeadingIconLeft, kLeadingIconTop);
    _leadingIcon->show();
}

void TextFieldWithCounter::_placeCounter() {
    QWidget *host = editor();
    // Left of the editor's scroll bar once a long text brings one, which would cover it.
    int right = kCounterRight;
    if (_plain && _plain->verticalScrollBar()->isVisible())
        right += _plain->verticalScrollBar()->width();
    _counter->move(host->width() - right - _counter->width(), host->height() - kCounterBottom - _counter->height());
    _counter->raise();
}

bool TextFieldWithCounter::eventFilter(QObject *watched, QEvent *event) {
    if (_plain && watched == _plain->verticalScrollBar()) {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            _placeCounter();
    } else if (watched == editor()) {
        if (event->type() == QEvent::Resize) {
            _placeCounter();
        } else if (event->type() == QEvent::InputMethod) {
            const auto *ime = static_cast<QInputMethodEvent *>(event);
            _composing = !ime->preeditString().isEmpty();
            // A composition that ends without changing the text still owes the cut it deferred.
            if (!_composing && _pendingFormat)
                QMetaObject::invokeMethod(this, [this] {
                    if (!_composing && _pendingFormat)
                        _onEditorTextChanged();
                }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}
