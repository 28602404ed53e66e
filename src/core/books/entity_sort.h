#pragma once

// Ordering of the product, customer, supplier and employee lists: the pinyin sort key and
// side-index letter of a name, and the comparison of date texts.

#include <QDateTime>
#include <QString>

namespace EntitySort {

// Lower-case pinyin of the name without tones and without separators ("张三" -> "zhangsan",
// "A 店" -> "a dian", "绿" -> "lv"); ASCII letters and digits stay as they are in lower case,
// other characters without a reading stay as they are. Traditional characters give the key
// of their simplified form. "" for "".
QString buildPinyinSortKey(const QString &name);

// "A" to "Z" by the first letter of the trimmed name's sort key, else "#".
QString getEntityIndexLetter(const QString &name);
// The same letter from the sort key of a name that has no surrounding white space: the key of
// such a name is already at hand in a sort, and reading it again costs as much as the key.
QString indexLetterOfKey(const QString &trimmedKey);

// Negative, zero or positive as date text a is earlier than, equal to or later than b;
// reversed when `ascending` is false. Null, empty and unreadable texts count as the epoch.
int compareDateString(const QString &a, const QString &b, bool ascending);

// The date-time of an ISO-8601 date or date-time text (see IsoDateTime), or the epoch
// (1970-01-01 00:00 UTC) for a null, empty or unreadable text.
QDateTime _tryParseDate(const QString &text);

} // namespace EntitySort
