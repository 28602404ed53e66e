/*
 * Builds a message dialog from stacked parts: title row, optional text, a layout for the caller's
 * content and a button row. Callers fill the last two after construction, either with `addChoice`,
 * where each button closes the dialog with its own code, or with `setQuestionButtons`, which
 * replaces the row's contents.
 */
#include "widgets/dialogs/choice_dialog.h"

#include "styling/component_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChoiceDialog::ChoiceDialog(QWidget *context, bool dismissOnOutsidePress, const QString &title, const QString &text,
                           const QIcon &titleIcon)
    : OverlayDialog(context, dismissOnOutsidePress) {
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(14);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    if (!titleIcon.isNull()) {
        auto *icon = new QLabel(this);
        icon->setPixmap(titleIcon.pixmap(26, 26));
        titleRow->addWidget(icon);
    }
    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    _title->setTextFormat(Qt::PlainText);
    ComponentStyles::setRole(_title, "overlayTitle");
    titleRow->addWidget(_title, 1);
    layout->addLayout(titleRow);
    // Without a text no label is made and `_text` stays null, so `textLabel()` can return null.
    if (!text.isEmpty()) {
        _text = new QLabel(text, this);
        _text->setObjectName(QStringLiteral("dialogContent"));
        _text->setTextFormat(Qt::PlainText);
        _text->setWordWrap(true);
        ComponentStyles::setRole(_text, "overlayMessage");
        layout->addWidget(_text);
    }
    _content = new QVBoxLayout;
    _content->setSpacing(8);
    layout->addLayout(_content);
    _buttons = new QHBoxLayout;
    _buttons->setSpacing(8);
    // The leading stretch pushes the choices to the right end, in the order they are added.
    _buttons->addStretch(1);
    layout->addLayout(_buttons);
}

// `result` goes to `done` unchanged. 0 and 1 are also `QDialog::Rejected` and `QDialog::Accepted`,
// so a choice that must be told apart from those needs another code.
QPushButton *ChoiceDialog::addChoice(const QString &text, int result, const QString &name, const QString &style) {
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // Enter never presses a button by itself: a field in the content decides what it does.
    button->setAutoDefault(false);
    if (style.isEmpty())
        button->setFlat(true);
    else
        button->setStyleSheet(style);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    _buttons->addWidget(button);
    return button;
}

DialogButtonRow ChoiceDialog::setQuestionButtons(const QString &actionText, const QColor &ink, bool filled) {
    const DialogButtonRow buttons = makeQuestionButtonRow(this, actionText, ink, filled);
    // The row spans the dialog: the stretch that pushes choices to the right end goes.
    while (QLayoutItem *item = _buttons->takeAt(0))
        delete item;
    _buttons->addWidget(buttons.row, 1);
    return buttons;
}

QSize ChoiceDialog::maximumSizeFor(const QSize &windowSize) const {
    // A window of 400 by 600 allows 360 by 552; a wide one stops at 420, and a low one still
    // allows 180.
    return QSize(qMin(420, int(windowSize.width() * 0.9)), qMax(180, windowSize.height() - 48));
}
