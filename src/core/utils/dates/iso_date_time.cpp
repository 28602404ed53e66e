/*
 * Reads ISO-style date and time texts and formats them for display. `parse` hands one `Reader`
 * through the date, time and zone readers, each going on where the last stopped, and accepts the
 * text only when nothing is left over. The offset stays empty when no zone was written, and that
 * decides whether the conversions work in UTC or keep local time.
 */
#include "utils/dates/iso_date_time.h"

#include <QTime>

namespace {

// Reads the texts left to right; every reader consumes only on success.
class Reader {
public:
    explicit Reader(QStringView text) : _text(text) {}

    bool atEnd() const { return _pos >= _text.size(); }
    bool peek(char c) const { return !atEnd() && _text[_pos] == QLatin1Char(c); }
    bool skip(char c) {
        if (!peek(c))
            return false;
        ++_pos;
        return true;
    }
    bool peekDigit() const { return !atEnd() && isDigit(_text[_pos]); }
    // Exactly `count` ASCII digits.
    std::optional<int> digits(int count) {
        // Checked up front so that the loop cannot index past the end; `_pos` moves only once all
        // the digits have been read.
        if (_pos + count > _text.size())
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = _text[_pos + i];
            if (!isDigit(c))
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        _pos += count;
        return value;
    }
    // One or more digits as microseconds, cut off after six.
    std::optional<int> fraction() {
        if (!peekDigit())
            return std::nullopt;
        // Always scales to six places: "5" becomes 500000 and "123" becomes 123000. Digits past
        // the sixth are skipped, not rounded, so "1234567" gives 123456.
        int value = 0;
        for (int i = 0; i < 6; ++i) {
            value *= 10;
            if (peekDigit())
                value += _text[_pos++].unicode() - u'0';
        }
        while (peekDigit())
            ++_pos;
        return value;
    }

private:
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    QStringView _text;
    qsizetype _pos = 0;
};

std::optional<QDate> readDate(Reader &in) {
    const auto year = in.digits(4);
    if (!year)
        return std::nullopt;
    // The first separator fixes the form: "2024-05-06" and "20240506" are read, while the mixed
    // "2024-0506" is refused.
    const bool extended = in.skip('-');
    const auto month = in.digits(2);
    if (!month || (extended && !in.skip('-')))
        return std::nullopt;
    const auto day = in.digits(2);
    if (!day)
        return std::nullopt;
    // The digit readers do not check month or day ranges; `isValid` refuses dates such as 30
    // February.
    const QDate date(*year, *month, *day);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// "Z", or "+HH", "+HHmm", "+HH:mm" (also "-"), as seconds east of UTC.
std::optional<int> readZone(Reader &in) {
    if (in.skip('Z') || in.skip('z'))
        return 0;
    int sign = 1;
    if (in.skip('-'))
        sign = -1;
    else if (!in.skip('+'))
        return std::nullopt;
    const auto hours = in.digits(2);
    if (!hours || *hours > 23)
        return std::nullopt;
    int minutes = 0;
    // After a colon the minutes are required, so "+08:" fails, while "+08" alone is complete.
    const bool colon = in.skip(':');
    if (colon || in.peekDigit()) {
        const auto read = in.digits(2);
        if (!read || *read > 59)
            return std::nullopt;
        minutes = *read;
    }
    // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
    return sign * (*hours * 3600 + minutes * 60);
}

enum class Field { absent, read, bad };

// An optional ":mm" or "mm" after the previous time field.
Field readTimeField(Reader &in, int &field, int max) {
    // No colon and no digit means the field was left out, which is allowed. Once a colon or digit
    // is there, anything but two digits within `max` makes the whole time bad.
    const bool colon = in.skip(':');
    if (!colon && !in.peekDigit())
        return Field::absent;
    const auto value = in.digits(2);
    if (!value || *value > max)
        return Field::bad;
    field = *value;
    return Field::read;
}

bool readTime(Reader &in, IsoDateTime &out) {
    const auto hour = in.digits(2);
    if (!hour || *hour > 23)
        return false;
    out.hour = *hour;
    Field field = readTimeField(in, out.minute, 59);
    // Seconds are tried only after minutes were read, so `field` ends as `read` only when seconds
    // are present. A fraction is accepted only then: "10:30:15.5" is read, "10:30.5" is not.
    if (field == Field::read)
        field = readTimeField(in, out.second, 59);
    if (field == Field::bad)
        return false;
    if (field == Field::read && (in.skip('.') || in.skip(','))) {
        const auto micro = in.fraction();
        if (!micro)
            return false;
        out.microsecond = *micro;
    }
    if (in.atEnd())
        return true;
    // One space may stand before the zone. Whatever follows the time must be a zone, so a trailing
    // space alone makes the text unreadable; `formattedTime` trims first.
    in.skip(' ');
    out.offsetSeconds = readZone(in);
    return out.offsetSeconds.has_value();
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<IsoDateTime> IsoDateTime::parse(QStringView text) {
    Reader in(text);
    IsoDateTime out;
    const auto date = readDate(in);
    if (!date)
        return std::nullopt;
    out.date = *date;
    // A date alone is complete, and the time fields then keep their initial values.
    if (!in.atEnd()) {
        if (!in.skip('T') && !in.skip(' '))
            return std::nullopt;
        if (!readTime(in, out) || !in.atEnd())
            return std::nullopt;
    }
    return out;
}

qint64 IsoDateTime::toMicrosecondsSinceEpoch() const {
    // `toDateTime` keeps only whole milliseconds, so the rest is added back: of 123456
    // microseconds, 123 ms give 123000 and the remainder 456 completes it.
    return toDateTime().toMSecsSinceEpoch() * 1000 + microsecond % 1000;
}

QDateTime IsoDateTime::toDateTime() const {
    const QTime time(hour, minute, second, microsecond / 1000);
    // The written offset is subtracted to reach UTC; without one the fields are taken as this
    // machine's local time.
    if (offsetSeconds)
        return QDateTime(date, time, Qt::UTC).addSecs(-*offsetSeconds);
    return QDateTime(date, time, Qt::LocalTime);
}

QString IsoDateTime::formattedTime(const QString &operationTime) {
    const QString trimmed = operationTime.trimmed();
    // A text of this shape, such as "2024-05-06 07:08:09", is returned without being parsed, so
    // its digits are not checked. Other texts are parsed, and an unreadable one comes back
    // untrimmed.
    if (trimmed.size() == 19 && trimmed.contains(QLatin1Char(' ')) && !trimmed.contains(QLatin1Char('T')))
        return trimmed;
    const auto parsed = parse(trimmed);
    return parsed ? parsed->displayText() : operationTime;
}

QString IsoDateTime::displayText() const {
    QDate day = date;
    QTime time(hour, minute, second);
    // With an offset the UTC date and time are shown, and the day can change:
    // "2024-05-06T01:00:00+08:00" reads "2024-05-05 17:00:00". Without one the fields appear as
    // written.
    if (offsetSeconds) {
        const QDateTime utc = toDateTime();
        day = utc.date();
        time = utc.time();
    }
    return QString::number(day.year()) + QLatin1Char('-') + twoDigits(day.month()) + QLatin1Char('-')
        + twoDigits(day.day()) + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':')
        + twoDigits(time.minute()) + QLatin1Char(':') + twoDigits(time.second());
}
