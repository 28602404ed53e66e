/*
 * Each check returns the first message that applies, or nullopt when the field passes; emptiness
 * is tested first, so a blank field asks for input.
 */
#include "rules/password_rules.h"

namespace PasswordRules {

std::optional<QString> currentPasswordError(const QString &text) {
    if (text.isEmpty())
        return QStringLiteral("请输入当前密码");
    return std::nullopt;
}

std::optional<QString> newPasswordError(const QString &text) {
    if (text.isEmpty())
        return QStringLiteral("请输入新密码");
    if (text.size() < minimumLength)
        return QStringLiteral("密码长度至少为%1个字符").arg(minimumLength);
    return std::nullopt;
}

// The new password's own length is not checked here: "ab" confirmed by "ab" passes.
std::optional<QString> confirmationError(const QString &confirmation, const QString &newPassword) {
    if (confirmation.isEmpty())
        return QStringLiteral("请确认新密码");
    if (confirmation != newPassword)
        return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
}

} // namespace PasswordRules
