#pragma once

#include <QString>

#include <optional>

// The checks of the password-change forms, each giving the message shown under its field.
// The server keeps its own password rule; these only catch what is plainly incomplete.
namespace PasswordRules {
// Shorter new passwords are refused before anything is sent (UTF-16 units, as typed).
inline constexpr int minimumLength = 3;

std::optional<QString> currentPasswordError(const QString &text);
std::optional<QString> newPasswordError(const QString &text);
std::optional<QString> confirmationError(const QString &confirmation, const QString &newPassword);
} // namespace PasswordRules
