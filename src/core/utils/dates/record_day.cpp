#include "utils/dates/record_day.h"

#include "utils/dates/iso_date_time.h"

std::optional<QDate> recordDay(const QString &dateText) {
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(QStringView(dateText).trimmed());
    if (!parsed)
        return std::nullopt;
    return parsed->date;
}

bool isBookDayText(const QString &text) {
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    if (text.size() > 10 && text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' '))
        return false;
    // The compact form ("20240325") fails the hyphens above; the rest must read as a whole.
    return IsoDateTime::parse(text).has_value();
}

QString bookDayRefusal(const QString &field) { return field + QStringLiteral(" 日期格式无效，应为 YYYY-MM-DD"); }

QString recordDayText(const std::optional<QString> &dateText) {
    if (!dateText || dateText->trimmed().isEmpty())
        return QString();
    const std::optional<QDate> day = recordDay(*dateText);
    if (!day)
        return QStringLiteral("日期无法识别");
    // The year as a plain number, like every other day the books show.
    return QStringLiteral("%1-%2-%3")
        .arg(day->year())
        .arg(day->month(), 2, 10, QLatin1Char('0'))
        .arg(day->day(), 2, 10, QLatin1Char('0'));
}
