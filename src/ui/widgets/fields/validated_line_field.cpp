/*
 * Stacks an optional caption, a line edit and an error label that starts hidden, and passes the
 * edit's signals on as its own. A check runs the validator on the current text and hands the
 * answer to `showMessage`, which changes the label and the styling together. The label is the only
 * store of the message, and `errorText` reads it back from there.
 */
#include "widgets/fields/validated_line_field.h"

#include "styling/component_styles.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ValidatedLineField::ValidatedLineField(Validator validator, const InputDecoration &decoration, QWidget *parent)
    : QWidget(parent), _validator(std::move(validator)), _edit(new QLineEdit(this)), _error(new QLabel(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Without a label text no caption exists, so `showMessage` looks it up by object name and
    // skips it when absent.
    if (!decoration.labelText.isEmpty()) {
        auto *caption = new QLabel(this);
        caption->setObjectName(QStringLiteral("fieldLabel"));
        caption->setTextFormat(Qt::PlainText);
        caption->setText(decoration.labelText);
        ComponentStyles::setRole(caption, "fieldCaption");
        layout->addWidget(caption);
    }
    _edit->setObjectName(QStringLiteral("input"));
    _edit->setPlaceholderText(decoration.hintText);
    _edit->setMinimumHeight(40);
    ComponentStyles::setRole(_edit, "outlinedField");
    layout->addWidget(_edit);
    _error->setObjectName(QStringLiteral("error"));
    // Plain text keeps markup in a message from being rendered.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    ComponentStyles::setRole(_error, "fieldError");
    _error->hide();
    layout->addWidget(_error);
    connect(_edit, &QLineEdit::textChanged, this, &ValidatedLineField::textChanged);
    connect(_edit, &QLineEdit::textEdited, this, &ValidatedLineField::textEdited);
}

QString ValidatedLineField::text() const { return _edit->text(); }

void ValidatedLineField::setText(const QString &text) { _edit->setText(text); }

void ValidatedLineField::setLeadingIcon(const QIcon &icon) { _edit->addAction(icon, QLineEdit::LeadingPosition); }

bool ValidatedLineField::validate() {
    const std::optional<QString> error = _validator ? _validator(text()) : std::nullopt;
    showMessage(error);
    // Only a missing answer is valid: an empty string still marks the field invalid, with a blank
    // error line.
    return !error;
}

void ValidatedLineField::showMessage(const std::optional<QString> &message) {
    _error->setText(message.value_or(QString()));
    _error->setVisible(message.has_value());
    ComponentStyles::setState(_edit, "invalid", message.has_value());
    if (auto *caption = findChild<QLabel *>(QStringLiteral("fieldLabel")))
        ComponentStyles::setState(caption, "invalid", message.has_value());
}

// `isHidden` tells whether the label itself was hidden, so a message is reported even while the
// window is not on screen.
QString ValidatedLineField::errorText() const { return _error->isHidden() ? QString() : _error->text(); }
