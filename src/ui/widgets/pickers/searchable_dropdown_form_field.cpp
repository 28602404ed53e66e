/*
 * Shows the chosen entry of a list as a form field and opens the search dialog to change it. The
 * field stores only the value; the text is looked up in the items by displayedLabel, and _refresh
 * brings the caption, text and supporting line up to date after a change of value, items or error.
 * _fitLabel cuts the text to the room there is. A click or key starts openSearchDialog, a
 * coroutine that waits for the dialog, takes over the chosen value, refreshes the field and then
 * tells the listeners.
 */
#include "widgets/pickers/searchable_dropdown_form_field.h"

#include "feedback/dialog_waiter.h"
#include "services/app_style_service.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "widgets/pickers/searchable_dropdown_dialog.h"
#include "widgets/plain_tool_tip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>


SearchableDropdownFormField::SearchableDropdownFormField(const InputDecoration &decoration, const QString &dialogTitle,
                                                         SearchableDropdownItems items, OnChanged onChanged,
                                                         const QVariant &initialValue, Validator validator,
                                                         QWidget *parent)
    : QWidget(parent), _decoration(decoration), _dialogTitle(dialogTitle), _items(std::move(items)),
      _onChanged(std::move(onChanged)), _initialValue(initialValue), _validator(std::move(validator)),
      _value(initialValue) {
    setObjectName(QStringLiteral("searchableDropdownField"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    const AppTheme theme = AppStyleService::instance().getCurrentTheme();
    const auto &field = theme.dropdownField;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    _caption = new QLabel(this);
    _caption->setObjectName(QStringLiteral("fieldLabel"));
    _caption->setTextFormat(Qt::PlainText);
    _caption->setText(decoration.labelText);
    ComponentStyles::setRole(_caption, "dropdownCaption");
    QSizePolicy keep = _caption->sizePolicy();
    // The caption is hidden while the field is empty, but its room is kept, so the field does not
    // change height once a value is chosen. Without a label text no room is reserved.
    keep.setRetainSizeWhenHidden(!decoration.labelText.isEmpty());
    _caption->setSizePolicy(keep);
    layout->addWidget(_caption);

    _box = new QFrame(this);
    _box->setObjectName(QStringLiteral("dropdownBox"));
    const QMargins pad = field.padding.value_or(themeInsets(12, 8));
    ComponentStyles::setRole(_box, "dropdownBox");
    auto *row = new QHBoxLayout(_box);
    // The right margin is 8 less than the padding but at least 4: 20 gives 12, and 12 or less
    // gives 4.
    row->setContentsMargins(pad.left(), pad.top(), qMax(4, pad.right() - 8), pad.bottom());
    _label = new QLabel(_box);
    _label->setObjectName(QStringLiteral("selectedLabel"));
    _label->setTextFormat(Qt::PlainText);
    _label->setMinimumWidth(0);
    // The label's width comes from the box alone. If the text had a say in it, a long entry would
    // widen the field instead of being cut.
    _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ComponentStyles::setRole(_label, "dropdownValue");
    row->addWidget(_label, 1);
    _label->installEventFilter(this);
    auto *arrow = new QLabel(_box);
    arrow->setObjectName(QStringLiteral("dropdownArrow"));
    arrow->setPixmap(MaterialIcons::icon("arrow_drop_down", theme.brand.mutedText, 24).pixmap(24, 24));
    row->addWidget(arrow);
    layout->addWidget(_box);

    _supporting = new QLabel(this);
    _supporting->setObjectName(QStringLiteral("supportingText"));
    _supporting->setTextFormat(Qt::PlainText);
    ComponentStyles::setRole(_supporting, "supportingText");
    layout->addWidget(_supporting);
    _refresh();
}

void SearchableDropdownFormField::setLeadingIcon(const QIcon &icon) {
    // The icon label is made on the first call and put before the text; later calls only change
    // its picture. The text is fitted again afterwards, as the icon may have taken some of its
    // room.
    if (!_leadingIcon) {
        _leadingIcon = new QLabel(_box);
        _leadingIcon->setObjectName(QStringLiteral("leadingIcon"));
        static_cast<QHBoxLayout *>(_box->layout())->insertWidget(0, _leadingIcon);
        static_cast<QHBoxLayout *>(_box->layout())->setSpacing(10);
    }
    _leadingIcon->setPixmap(icon.pixmap(20, 20));
    _fitLabel();
}

QString SearchableDropdownFormField::displayedLabel() const {
    const int index = indexOfDropdownValue(_items, _value);
    // A value that is not among the items gives an empty text, so the field looks unset although
    // _value still holds it.
    return index < 0 ? QString() : _items.at(index).label;
}

void SearchableDropdownFormField::setItems(SearchableDropdownItems items) {
    // The value is kept even if the new items lack it, and its text appears again once items that
    // contain it are set.
    _items = std::move(items);
    _refresh();
}

void SearchableDropdownFormField::setInitialValue(const QVariant &initialValue) {
    // Setting the same initial value again does not undo the user's choice: with initial A and B
    // picked, setting A leaves B, while setting C replaces it. Neither case emits valueChanged or
    // calls _onChanged.
    if (initialValue == _initialValue)
        return;
    _initialValue = initialValue;
    _value = initialValue;
    _refresh();
}

bool SearchableDropdownFormField::validate() {
    // An empty message counts as valid, just like none at all, and a field without a validator
    // passes. The result is kept in _errorText, where _refresh picks it up.
    _errorText = _validator ? _validator(_value).value_or(QString()) : QString();
    _refresh();
    return _errorText.isEmpty();
}

void SearchableDropdownFormField::_refresh() {
    const QString label = displayedLabel();
    const bool empty = label.isEmpty();
    _caption->setVisible(!empty && !_decoration.labelText.isEmpty());
    // An empty field shows its label (or hint) inside, as an empty input does.
    const QString shown = empty ? (_decoration.labelText.isEmpty() ? _decoration.hintText : _decoration.labelText) : label;
    // The uncut text is kept in a property, and _fitLabel starts from it each time. Cutting the
    // label's own text again would lose the end for good when the field grows wider.
    _label->setProperty("fullText", shown);
    ComponentStyles::setState(_label, "empty", empty);
    _fitLabel();
    _label->setToolTip(empty ? QString() : plainToolTip(label));

    // The validator's message goes before the decoration's error, and an error of either kind
    // takes the place of the helper text.
    const QString error = !_errorText.isEmpty() ? _errorText : _decoration.errorText;
    const QString support = error.isEmpty() ? _decoration.helperText : error;
    _supporting->setText(support);
    _supporting->setVisible(!support.isEmpty());
    ComponentStyles::setState(_supporting, "error", !error.isEmpty());
}

void SearchableDropdownFormField::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _fitLabel();
}

// The chosen text is cut to the label's own room in its own font. The label gets its width from
// the box's layout after the field's resize, and its font from the style sheet when polished:
// each of those fits the text again, so a text cut while the dialog was being laid out is shown
// whole once there is room for it.
void SearchableDropdownFormField::_fitLabel() {
    const QString full = _label->property("fullText").toString();
    const QString fitted = _label->fontMetrics().elidedText(full, Qt::ElideRight, qMax(0, _label->contentsRect().width()));
    // Setting an unchanged text would only ask for another layout pass, which can lead back here
    // through the label's Resize event.
    if (fitted != _label->text())
        _label->setText(fitted);
}

bool SearchableDropdownFormField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _label &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange || event->type() == QEvent::Polish))
        _fitLabel();
    return QWidget::eventFilter(watched, event);
}

// The box shows the keyboard focus, as an input does.
void SearchableDropdownFormField::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    ComponentStyles::setState(_box, "focused", true);
}

void SearchableDropdownFormField::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    ComponentStyles::setState(_box, "focused", false);
}

void SearchableDropdownFormField::mouseReleaseEvent(QMouseEvent *event) {
    // The release must still be over the field, so a press can be called off by dragging away from
    // it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openSearchDialog();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SearchableDropdownFormField::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // The returned task is not awaited: a QCoro task starts at once and runs on after it is
        // dropped.
        openSearchDialog();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QCoro::Task<> SearchableDropdownFormField::openSearchDialog() {
    // A second click or key while the dialog is open must not open another one.
    if (_dialog && _dialog->isVisible())
        co_return;
    // Both pointers are guarded because the field or the dialog may be destroyed during the wait.
    // The dialog belongs to the window and not to the field, so either can go first.
    QPointer self(this);
    QPointer dialog = new SearchableDropdownDialog(_items, _value, _dialogTitle, window());
    _dialog = dialog;
    dialog->showOverWindow();
    // Not qCoro(dialog, &QDialog::finished): it resumes through a call queued on the dialog, so a
    // dialog deleted before that call arrives would leave this coroutine suspended for ever.
    co_await DialogWaiter::finished(dialog.data());
    // The item is copied out before the dialog is released. The release comes before the check of
    // `self`, so the dialog is also cleaned up when the field is gone; past that check the members
    // can be used again.
    const std::optional<SearchableDropdownItem> chosen = dialog ? dialog->chosenItem() : std::nullopt;
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return;
    // Back to the field, so Tab goes on to the next control of the form.
    if (isVisible() && isEnabled()) {
        // The dialog was a window of its own, so the field's window must become active again for
        // the focus to take effect.
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
    if (!chosen)
        co_return;
    _value = chosen->value;
    // A refusal shown by a failed save goes once the choice answers it.
    if (!_errorText.isEmpty())
        _errorText = _validator ? _validator(_value).value_or(QString()) : QString();
    // The field is up to date before anyone is told: first the signal, then the callback. Both
    // also come when the user picks the same entry again, as the old and new values are not
    // compared.
    _refresh();
    emit valueChanged(_value);
    if (_onChanged)
        _onChanged(_value);
}
