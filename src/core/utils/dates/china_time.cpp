/*
 * Turns server time texts into UTC instants and then into China's clock time. Each step builds on
 * the one before: `displayText` formats what `parseToUtc8` shifts, and that shifts what
 * `parseInstant` reads.
 */
#include "utils/dates/china_time.h"

#include "utils/dates/iso_date_time.h"

#include <QDebug>



namespace ChinaTime {

std::optional<QDateTime> parseInstant(const QString &text) {
    const auto parsed = IsoDateTime::parse(text.trimmed());
    if (!parsed)
        return std::nullopt;
    const QTime time(parsed->hour, parsed->minute, parsed->second, parsed->microsecond / 1000);
    // Zone-less server times are UTC.
    const QDateTime written(parsed->date, time, Qt::UTC);
    // An offset counts seconds east of UTC, so it is subtracted: 10:00+08:00 has 28800 and becomes
    // 02:00 UTC.
    return written.addSecs(-qint64(parsed->offsetSeconds.value_or(0)));
}

// The result stays labelled UTC, so it is for reading calendar fields, not for comparing with real
// instants.
QDateTime toUtc8(const QDateTime &instant) { return instant.toUTC().addSecs(8 * 3600); }

std::optional<QDateTime> parseToUtc8(const QString &text) {
    const auto instant = parseInstant(text);
    return instant ? std::optional<QDateTime>(toUtc8(*instant)) : std::nullopt;
}

QString displayText(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return {};
    const std::optional<QDateTime> china = parseToUtc8(*text);
    if (!china) {
        qInfo().noquote() << QStringLiteral("日期时间解析失败: ") + QStringLiteral("无法识别的时间 \"%1\"").arg(*text);
        return *text;
    }
    return china->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace ChinaTime
