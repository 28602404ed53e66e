#pragma once

// The books of the current workspace as the repositories read them, in a form that a backup
// and its restore must give back unchanged, and the backup-and-restore step itself.
//
// A snapshot leaves out what a restore may renumber or restamp (ids, the user, versions, the
// creation and change times) and names each reference by the content of the party it names,
// so a local restore that gives the rows new ids compares equal. Records are sorted by their
// text, so the order of the lists does not matter either.
//
// A reference to a party that is no longer there (a second program deleted it under a record
// written meanwhile) is the one thing a restore must change: it comes back as the books'
// "deleted" marker 0. `expectedAfterRestore` says so of a snapshot taken before; a snapshot
// taken after names such a reference as a missing party, which never compares equal.

#include "backup_test_support.h"
#include "dual_mode_workspace.h"
#include "utils/json_utils.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace BookRoundTrip {

// Every table of the current workspace, read through the repositories (the reads a backup
// makes), normalised as said above. Throws ApiError when a read fails.
Json snapshot();
// The books a restore of `before` must give: every reference to a missing party made 0 (none,
// where the kind has no "deleted" marker: a product's supplier, a purchase's or remittance's).
Json expectedAfterRestore(const Json &before);
// The first difference between two snapshots, table and record named; empty when equal.
QString firstDifference(const Json &expected, const Json &actual);

struct Outcome {
    bool backedUp = false;
    bool restored = false;
    QString file;
    QStringList console; // what the run and the restore printed
};
// One automatic backup of the current workspace into `folder` (the service set up by the case
// with freshBackupService), then its restore into the same workspace.
Outcome backupAndRestore(const BackupFolder &folder);

// Reads the books, backs them up, restores the backup into the same workspace and reads them
// again: why they did not come back as a restore must give them (unreadable before or after,
// no backup, the restore refused with the console's reason, or the first difference); empty
// when they came back whole.
QString whyNotRestored(const BackupFolder &folder);

// A workspace of either mode with a backup folder, a clock and timers of the case's own, and
// the backup service made fresh for them (reset when it goes).
struct Fixture {
    explicit Fixture(StorageMode mode, const QDateTime &start = QDateTime(QDate(2025, 3, 1), QTime(9, 0, 0)));
    ~Fixture();
    DualModeWorkspace ws;
    BackupFolder folder;
    ManualClock clock;
    TimerWatch timers;
};

} // namespace BookRoundTrip
