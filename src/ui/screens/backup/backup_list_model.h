#pragma once

#include "backup/auto_backup_service.h"
#include "utils/json_utils.h"

#include <QAbstractListModel>
#include <QList>

// The backup list as one flat list: for each age group that has backups ("今天", "昨天", "本周",
// "本月", "更早", in that order) a header row, then the group's backups in the order given
// (newest first). A backup's time is the one its header holds, the file's only without one. Groups are made when the entries are set, with the clock's time then; the
// relative times are read from the clock whenever a row is drawn.
class BackupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        CountTextRole,    // header: "共 n 个备份"
        FullTimeRole,     // entry: the backup's time to the second, marked when it is the file's
        SizeTextRole,     // entry: "大小: 1.5 KB"
        FileNameRole,     // entry
        PathRole,         // entry
        OwnerNoteRole,    // entry: the note on a file of an earlier version whose workspace is undecided, else empty
    };

    explicit BackupListModel(Clock clock, QObject *parent = nullptr);

    void setEntries(const QList<AutoBackupService::BackupEntry> &entries);
    const QList<AutoBackupService::BackupEntry> &entries() const { return _entries; }

    // The entry of a row, or none for a header.
    std::optional<AutoBackupService::BackupEntry> entryAt(const QModelIndex &index) const;
    // The header row of a group, or an invalid index when the group is empty.
    QModelIndex headerOf(const QString &category) const;
    // The row of the file at `path`, or an invalid index when none lists it.
    QModelIndex rowOfPath(const QString &path) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Qt::DisplayRole: the group's name on a header, the relative time on an entry.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row {
        int category = 0;
        int entry = -1; // -1: the header of `category`
    };

    Clock _clock;
    QList<AutoBackupService::BackupEntry> _entries;
    QList<Row> _rows;
    QList<int> _counts;
};
