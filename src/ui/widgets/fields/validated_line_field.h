#pragma once

#include "widgets/fields/input_decoration.h"

#include <QWidget>

#include <functional>
#include <optional>

class QIcon;
class QLabel;
class QLineEdit;

// One text input with an optional caption above it (`labelText`) and its error line below.
// It is checked only when asked (`validate`), never while the user types, so a message stays
// under the field, with a red border, until the next check.
class ValidatedLineField : public QWidget {
    Q_OBJECT
public:
    // Answers the error text to show, or nothing when the text is valid.
    using Validator = std::function<std::optional<QString>(const QString &)>;

    explicit ValidatedLineField(Validator validator, const InputDecoration &decoration = {},
                                QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    QString text() const;
    QString trimmedText() const { return text().trimmed(); }
    void setText(const QString &text);
    // An icon at the start of the input.
    void setLeadingIcon(const QIcon &icon);

    // Runs the validator, shows its message under the field (or removes it) and tells whether
    // the text is valid.
    bool validate();
    // Shows `message` under the field as a check would (red border and caption), or removes it.
    void showMessage(const std::optional<QString> &message);
    // The message shown now; empty when there is none.
    QString errorText() const;

signals:
    // Every change of the text, also one made by the program.
    void textChanged(const QString &text);
    // Changes made by the user only.
    void textEdited(const QString &text);

private:
    Validator _validator;
    QLineEdit *_edit;
    QLabel *_error;
};
