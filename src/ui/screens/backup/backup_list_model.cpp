/*
 * Turns a flat list of backups into rows grouped by age, with a heading before each group that has
 * entries. setEntries does the grouping and rebuilds rows and counts together; the lookups and
 * data only read the result. Each row holds a category number and an index into the stored
 * entries, with -1 marking a heading.
 */
#include "screens/backup/backup_list_model.h"

#include "backup/backup_texts.h"

namespace {
// Goes through the injected clock, so grouping and relative times follow the same source of time.
QDateTime localNow(const Clock &clock) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count());
}
} // namespace

BackupListModel::BackupListModel(Clock clock, QObject *parent) : QAbstractListModel(parent), _clock(std::move(clock)) {}

void BackupListModel::setEntries(const QList<AutoBackupService::BackupEntry> &entries) {
    beginResetModel();
    _entries = entries;
    // Taken once, so that every entry is grouped against the same moment.
    const QDateTime now = localNow(_clock);
    const QStringList &names = BackupTexts::timeCategories();
    QList<QList<int>> groups(names.size());
    // The category's position in names is used directly as the group's index, so timeCategory must
    // return one of the names in timeCategories. Entries keep their given order within a group.
    for (int i = 0; i < _entries.size(); ++i)
        groups[names.indexOf(BackupTexts::timeCategory(_entries.at(i).shownTime(), now))].append(i);
    _rows.clear();
    _counts = QList<int>(names.size(), 0);
    for (int c = 0; c < groups.size(); ++c) {
        if (groups.at(c).isEmpty())
            continue;
        _counts[c] = int(groups.at(c).size());
        // If entries 0 and 1 fall in category 0 and entry 2 in category 2, the rows are {0,-1},
        // {0,0}, {0,1}, {2,-1}, {2,2}.
        _rows.append(Row{c, -1});
        for (int entry : groups.at(c))
            _rows.append(Row{c, entry});
    }
    endResetModel();
}

// Gives a copy, which stays usable after the next setEntries; a heading or an invalid index gives
// nullopt.
std::optional<AutoBackupService::BackupEntry> BackupListModel::entryAt(const QModelIndex &index) const {
    if (!index.isValid() || index.row() >= _rows.size() || _rows.at(index.row()).entry < 0)
        return std::nullopt;
    return _entries.at(_rows.at(index.row()).entry);
}

QModelIndex BackupListModel::headerOf(const QString &category) const {
    // An unknown name gives -1, which no row has as its category, so the result is an invalid
    // index, as for a category without entries.
    const int c = int(BackupTexts::timeCategories().indexOf(category));
    for (int row = 0; row < _rows.size(); ++row)
        if (_rows.at(row).entry < 0 && _rows.at(row).category == c)
            return index(row);
    return {};
}

// Row numbers can change with every setEntries; the path lets a caller find the same backup again
// afterwards.
QModelIndex BackupListModel::rowOfPath(const QString &path) const {
    if (path.isEmpty())
        return {};
    for (int row = 0; row < _rows.size(); ++row)
        if (_rows.at(row).entry >= 0 && _entries.at(_rows.at(row).entry).path == path)
            return index(row);
    return {};
}

int BackupListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

Qt::ItemFlags BackupListModel::flags(const QModelIndex &index) const {
    // Headings are enabled as well, and no row is selectable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant BackupListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row &row = _rows.at(index.row());
    if (row.entry < 0) {
        switch (role) {
        case Qt::DisplayRole:
            return BackupTexts::timeCategories().at(row.category);
        case IsHeaderRole:
            return true;
        case CountTextRole:
            return QStringLiteral("共 %1 个备份").arg(_counts.at(row.category));
        default:
            return {};
        }
    }
    const AutoBackupService::BackupEntry &entry = _entries.at(row.entry);
    switch (role) {
    case Qt::DisplayRole:
        // Worked out on each request, so the text ages with the clock, while the row stays in its
        // group until the next setEntries.
        return BackupTexts::relativeTime(entry.shownTime(), localNow(_clock));
    case IsHeaderRole:
        return false;
    case FullTimeRole:
        // A header without a time: the file's time stands in, and says what it is (a copied file's
        // time is when it was copied, not when the backup was taken).
        return entry.backupTime ? BackupTexts::fullTime(*entry.backupTime)
                                : BackupTexts::fullTime(entry.modifiedTime) + QStringLiteral("（文件修改时间）");
    case SizeTextRole:
        return QStringLiteral("大小: ") + BackupTexts::fileSize(entry.size);
    case FileNameRole:
        return entry.fileName;
    case PathRole:
        return entry.path;
    case OwnerNoteRole:
        // An empty note tells the delegate to draw nothing beside the size.
        if (!entry.undecided)
            return QString();
        return entry.withoutId ? BackupTexts::undecidedOwnerWithoutId() : BackupTexts::undecidedOwner();
    default:
        return {};
    }
}
