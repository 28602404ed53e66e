#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The day of a record's date text: the date part as written ("2024-03-05" of
// "2024-03-05T14:07:09.120", also of "2024-03-05T23:30:00Z"), read by IsoDateTime after
// trimming blanks. None for a null, empty or unreadable text, which callers show as stored and
// keep out of every bounded date range.
std::optional<QDate> recordDay(const QString &dateText);
