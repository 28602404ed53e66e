/*
 * Lays out three password fields over a button and sends one change at a time to AuthService. A
 * press runs submit(), which validates all three fields, switches the button off, awaits the
 * service and then either empties the fields or shows why the change failed. The button's enabled
 * state doubles as the busy flag, and two guards decide what may still be touched after the wait.
 */
#include "screens/personal_center/password_change_form.h"

#include "app/page_guard.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "models/api_error.h"
#include "rules/password_rules.h"
#include "services/auth_service.h"
#include "styling/component_styles.h"
#include "utils/detached.h"
#include "widgets/fields/focus_keeper.h"
#include "widgets/fields/password_visibility_toggle.h"
#include "widgets/fields/validated_line_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

PasswordChangeForm::PasswordChangeForm(QWidget *page, QWidget *parent) : QWidget(parent), _page(page) {
    setObjectName(QStringLiteral("passwordChangeForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new QLabel(QStringLiteral("修改密码"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; margin-top: 8px;"));
    column->addWidget(heading);
    _current = _addField(QStringLiteral("当前密码"), QStringLiteral("currentPassword"), &_hideCurrent,
                         &PasswordRules::currentPasswordError);
    _new = _addField(QStringLiteral("新密码"), QStringLiteral("newPassword"), &_hideNew, &PasswordRules::newPasswordError);
    // The lambda looks up _new each time it runs, so the confirmation is compared with the new
    // password as it reads at the check, not as it was when the form was built.
    _confirm = _addField(QStringLiteral("确认新密码"), QStringLiteral("confirmPassword"), &_hideConfirm,
                         [this](const QString &text) { return PasswordRules::confirmationError(text, _new->text()); });
    _submit = new QPushButton(QStringLiteral("更新密码"), this);
    _submit->setObjectName(QStringLiteral("updatePasswordButton"));
    _submit->setFixedHeight(50);
    ComponentStyles::setRole(_submit, "fixedHeightButton");
    connect(_submit, &QPushButton::clicked, this, [this] { detached(submit(), QStringLiteral("修改密码失败: ")); });
    for (ValidatedLineField *field : {_current, _new, _confirm})
        column->addWidget(field);
    column->addWidget(_submit);
}

ValidatedLineField *PasswordChangeForm::_addField(const QString &hint, const QString &name, bool *hidden,
                                                  std::function<std::optional<QString>(const QString &)> validator) {
    InputDecoration decoration;
    decoration.hintText = hint;
    auto *field = new ValidatedLineField(std::move(validator), decoration, this);
    field->setObjectName(name);
    addPasswordVisibilityToggle(field->lineEdit(), name + QStringLiteral("Visibility"), hidden);
    return field;
}

QCoro::Task<> PasswordChangeForm::submit() {
    // submit() is public and can be called without the button; a call made while a change is
    // running ends here, before anything is sent.
    if (!_submit->isEnabled())
        co_return;
    // Every field shows its own message, not only the first failing one.
    bool valid = true;
    // validate() stands left of && so that it runs even after an earlier field failed. With the
    // operands swapped, a failing first field would leave the other two unchecked and without
    // messages.
    for (ValidatedLineField *field : {_current, _new, _confirm})
        valid = field->validate() && valid;
    if (!valid)
        co_return;
    // Both guards are taken before the wait because the page or the form may be gone when it ends:
    // self decides about messages and clearing, form about the button.
    const PageGuard self(_page);
    const QPointer<PasswordChangeForm> form(this);
    setEnabledKeepingFocus(_submit, false);
    try {
        co_await AuthService::instance().changePassword(_current->text(), _new->text());
        if (!self)
            co_return;
        showSuccessSnackBar(this, QStringLiteral("密码已更新"));
        for (ValidatedLineField *field : {_current, _new, _confirm})
            field->setText(QString());
    } catch (const ApiError &e) {
        if (self)
            showErrorSnackBar(this, writeFailureText(QStringLiteral("更新密码失败: "), e));
    }
    // Reached after a success and after an ApiError alike, so a refused change can be tried again
    // with the typed passwords still in place.
    if (form)
        setEnabledKeepingFocus(_submit, true);
}
