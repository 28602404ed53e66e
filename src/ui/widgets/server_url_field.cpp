/*
 * Stacks a line edit over an error label and passes the edit's two text signals on as its own. The
 * label starts hidden; validate() runs the address rules over the current text and sets the
 * label's text, its visibility and the edit's "invalid" state together. Editing or setText()
 * leaves that result alone, so an error stays until the next validate().
 */
#include "widgets/server_url_field.h"

#include "app/component_styles.h"
#include "utils/server_url_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ServerUrlField::ServerUrlField(const QString &hint, QWidget *parent)
    : QWidget(parent), _edit(new QLineEdit(this)), _error(new QLabel(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _edit->setObjectName(QStringLiteral("input"));
    _edit->setPlaceholderText(hint);
    _edit->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    _edit->setMinimumHeight(40);
    ComponentStyles::setRole(_edit, "outlinedField");
    layout->addWidget(_edit);
    _error->setObjectName(QStringLiteral("error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    ComponentStyles::setRole(_error, "fieldError");
    _error->hide();
    layout->addWidget(_error);
    connect(_edit, &QLineEdit::textChanged, this, &ServerUrlField::textChanged);
    connect(_edit, &QLineEdit::textEdited, this, &ServerUrlField::textEdited);
}

QString ServerUrlField::text() const { return _edit->text(); }

void ServerUrlField::setText(const QString &text) { _edit->setText(text); }

bool ServerUrlField::validate() {
    const std::optional<QString> error = ServerUrlRules::validate(text());
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    ComponentStyles::setState(_edit, "invalid", error.has_value());
    return !error;
}

// isHidden() reads the label's own flag; isVisible() would also be false while the window around
// the field is not shown.
QString ServerUrlField::errorText() const { return _error->isHidden() ? QString() : _error->text(); }
