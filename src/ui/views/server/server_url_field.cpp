/*
 * Sets up a line field that validates with `ServerUrlRules::validate` and asks on-screen keyboards
 * for plain URL typing.
 */
#include "views/server/server_url_field.h"

#include "rules/server_url_rules.h"

#include <QLineEdit>

ServerUrlField::ServerUrlField(const QString &hint, QWidget *parent)
    : ValidatedLineField(&ServerUrlRules::validate, InputDecoration{.hintText = hint}, parent) {
    lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
}
