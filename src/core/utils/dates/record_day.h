#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The one day rule of the books. Every statement, dealing, day group, report, date filter and
// comparison reads a record's day through recordDay and keeps a range through DayRange, on
// the client for both storage modes: never by comparing date texts (in SQL or on a server),
// which would put "2024-03-31 18:00" after the day "2024-03-31".

// The day of a record's date text: the date part as written ("2024-03-05" of
// "2024-03-05T14:07:09.120", also of "2024-03-05T23:30:00Z"), read by IsoDateTime after
// trimming blanks. None for a null, empty or unreadable text, which callers show as unreadable
// and keep out of every bounded date range.
std::optional<QDate> recordDay(const QString &dateText);

// The form a record day is written in, by this system and by the business server: "yyyy-MM-dd"
// naming a day that exists, optionally followed by "T" or a blank and a time that IsoDateTime
// reads. "2024-3-15", "2024/03/20", "20240325" and "" are not in it. Local writes and imports
// refuse any other text, so every stored day reads the same in SQL order and through recordDay.
bool isBookDayText(const QString &text);

// The refusal of a date under `field` that is not in that form, in the server's words:
// "saleDate 日期格式无效，应为 YYYY-MM-DD".
QString bookDayRefusal(const QString &field);

// A record's day for display, the one form every list, statement, dealing and report shows:
// "yyyy-MM-dd" of its day (the year as a plain number), "" for no date or blanks, and
// "日期无法识别" for a text that has none (a server's own form is never shown raw).
QString recordDayText(const std::optional<QString> &dateText);
