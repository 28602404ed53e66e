#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Server times shown as China Standard Time (UTC+8) whatever the machine's own zone is: a text
// without a zone is read as UTC, one with "Z" or an offset as the instant it names.
namespace ChinaTime {

// The instant of a server time text (trimmed), in UTC; none when it cannot be read.
std::optional<QDateTime> parseInstant(const QString &text);
// The same instant moved 8 hours on, in Qt::UTC: its calendar fields are the time in China.
std::optional<QDateTime> parseToUtc8(const QString &text);
// `instant` as China's calendar fields (in Qt::UTC).
QDateTime toUtc8(const QDateTime &instant);
// A server time as the workspace and member screens show it, "yyyy-MM-dd HH:mm:ss" in China
// time; "" for none or an empty text. A text that cannot be read is shown as it came, and the
// console gets "日期时间解析失败: " with the text.
QString displayText(const std::optional<QString> &text);

} // namespace ChinaTime
