#pragma once

// A small ISO-8601 reader for the date and time texts of records and audit-log entries.
//
// Accepted: a date "yyyy-MM-dd" or "yyyyMMdd", alone or followed by "T" or a blank and a time
// "HH", "HH:mm", "HH:mm:ss" (colons optional), with optional fractions of a second after "."
// or "," and, after a time, an optional zone: "Z" or an offset "+08", "+0800", "+08:00" (a
// blank may stand before it). Qt's own ISO reader takes neither the compact date nor the blank.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

struct IsoDateTime {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0; // fractions beyond six digits are cut off
    // Offset from UTC in seconds when the text has a zone; none means local time.
    std::optional<int> offsetSeconds;

    // None when the text is not such a date or date-time, or names a day or time that does
    // not exist (month 13, 30 February, 25 o'clock).
    static std::optional<IsoDateTime> parse(QStringView text);

    // The instant: local time when there is no zone.
    qint64 toMicrosecondsSinceEpoch() const;
    // The same instant to the millisecond: in local time, or in UTC when the text has a zone.
    QDateTime toDateTime() const;

    // "yyyy-MM-dd HH:mm:ss" with the year unpadded and fractions dropped: the fields as written,
    // or those of the instant in UTC when the text has a zone (never converted to local time).
    QString displayText() const;

    // The audit-log display of a stored operation time: a trimmed 19-character text with a
    // blank and no "T" as it stands; otherwise the parsed time as "yyyy-MM-dd HH:mm:ss"
    // (zoned times in UTC, others as written, the year unpadded); a text that does not parse
    // is returned as given.
    static QString formattedTime(const QString &operationTime);
};
