#pragma once

// Which automatic backups of a workspace go when there are more than the user keeps, as a
// plain function of the copies' times.
//
// Keeping the newest N alone loses history fast: with a copy every 15 minutes and 20 kept, a
// mistake (a wrong import, records deleted) is the only state left after five hours of changing
// books. The copies kept are spread over time instead, within the same number:
//   - the newest quarter of the number (at least one): the last few states;
//   - the first copy of each of the most recent days, for half of the rest;
//   - the first copy of each of the most recent weeks, for the remainder;
//   - any place still free (a short history) goes to the newest copies not kept yet.
// The first copy of a day or a week is taken, not the last, so that it stays the same while that
// day or week goes on (a copy kept once is not dropped for a newer one of its own day), and so
// that what is kept for a day is the state before whatever happened later that day.
// With the default 20: 5 newest, 7 days, 8 weeks.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace BackupRotation {

struct Copy {
    QString path;
    QDateTime time; // when the copy was taken; days and weeks are those of local time
};

// The copies to delete so that at most `keep` stay (every copy for `keep` 0 or below), oldest
// first.
QStringList toDelete(const QList<Copy> &copies, qint64 keep);

} // namespace BackupRotation
