/*
 * Reads the whole books into a comparable JSON form and runs one backup and restore between two
 * such readings. whyNotRestored drives it: a snapshot, backupAndRestore, a second snapshot, then
 * firstDifference between the first, adjusted by expectedAfterRestore, and the second. Both
 * snapshots and the adjustment share one table of reference columns and one sorting by text, so
 * the two sides stay comparable only while they use the same rules. The backup service is a single
 * process-wide instance, so it has to be set up, as Fixture does, before a backup is run.
 */
#include "book_round_trip.h"

#include "backup/auto_backup_service.h"
#include "backup/workspace_data_file.h"
#include "backup_test_support.h"
#include "models/api_error.h"
#include "test_support.h"

#include <QHash>

#include <algorithm>

namespace BookRoundTrip {

namespace {

// A reference column of a table and the party table it names. `zeroIsNone`: 0 and null both
// mean "no party" there, and a reference to a missing party comes back as none.
struct Reference {
    const char *table;
    const char *key;
    const char *parties;
    bool zeroIsNone;
};

// Columns are matched by table and key together, because the same key can follow different rules:
// supplierId is none at 0, while a customerId of 0 is kept apart from null. A reference column
// left out here is compared by its raw id, so a restore that renumbers the parties would show up
// as a difference.
const QList<Reference> &references() {
    static const QList<Reference> list{
        {"products", "supplierId", "suppliers", true},  {"purchases", "supplierId", "suppliers", true},
        {"remittance", "supplierId", "suppliers", true}, {"remittance", "employeeId", "employees", true},
        {"income", "employeeId", "employees", true},     {"income", "customerId", "customers", false},
        {"sales", "customerId", "customers", false},     {"returns", "customerId", "customers", false},
    };
    return list;
}

// What a restore may give anew, whatever the books held.
const std::vector<std::string> &restamped() {
    // These keys are dropped from the records of every table, so a change in one of them can't be
    // noticed by any comparison.
    static const std::vector<std::string> keys{"id", "userId", "user_id", "version", "created_at", "updated_at", "createdAt", "updatedAt"};
    return keys;
}

// The pointer leads into the static list and so stays valid; nullptr means an ordinary field.
const Reference *referenceOf(const std::string &table, const std::string &key) {
    for (const Reference &r : references())
        if (table == r.table && key == r.key)
            return &r;
    return nullptr;
}

// With the ids gone, rows have no key to sort by, so their full text serves as one. Rows of equal
// text are interchangeable, so ties do no harm.
Json sorted(Json rows) {
    std::vector<Json> list(rows.begin(), rows.end());
    std::sort(list.begin(), list.end(), [](const Json &a, const Json &b) { return a.dump() < b.dump(); });
    return Json(list);
}

} // namespace

Json snapshot() {
    const Json data = await(WorkspaceDataFile::gatherData());
    // Collected before any table is normalised, since a record can refer to a party wherever its
    // table comes in the order. Only the name is kept, so parties of one name within a table read
    // as the same reference.
    QHash<QString, QHash<qint64, QString>> names; // party table -> id -> name
    for (const char *parties : {"suppliers", "customers", "employees"})
        for (const Json &p : data.value(parties, Json::array()))
            names[QLatin1String(parties)].insert(p.value("id", Json(0)).get<qint64>(),
                                                 JsonUtils::toQString(p.value("name", Json("")).get<std::string>()));
    Json out = Json::object();
    for (const QString &tableName : WorkspaceDataFile::tableKeys()) {
        const std::string table = JsonUtils::toStd(tableName);
        Json rows = Json::array();
        for (const Json &record : data.value(table, Json::array())) {
            Json row = Json::object();
            for (const auto &[key, value] : record.items()) {
                if (std::find(restamped().begin(), restamped().end(), key) != restamped().end())
                    continue;
                const Reference *ref = referenceOf(table, key);
                // A null reference is copied as it is, which makes it equal to a 0 turned into
                // null below.
                if (!ref || !value.is_number_integer()) {
                    row[key] = value;
                    continue;
                }
                const qint64 id = value.get<qint64>();
                const auto &known = names[QLatin1String(ref->parties)];
                // Supplier 7 named "绿源" becomes {"party": "绿源"}, and still does if the restore
                // makes it 12. If no supplier 7 exists, it becomes {"missing": 7}.
                if (id == 0)
                    row[key] = ref->zeroIsNone ? Json() : Json(0);
                else if (known.contains(id))
                    row[key] = Json{{"party", JsonUtils::toStd(known.value(id))}};
                else
                    row[key] = Json{{"missing", id}};
            }
            rows.push_back(row);
        }
        out[table] = sorted(rows);
    }
    return out;
}

// Works on a copy and rewrites only the "missing" marks: {"missing": 7} becomes null for a
// purchase's supplier and 0 for a sale's customer. That changes the row's text and so perhaps its
// place, which is why each table is sorted again.
Json expectedAfterRestore(const Json &before) {
    Json out = before;
    for (auto table = out.begin(); table != out.end(); ++table) {
        for (Json &row : *table)
            for (auto field = row.begin(); field != row.end(); ++field)
                if (const Reference *ref = referenceOf(table.key(), field.key());
                    ref && field->is_object() && field->contains("missing"))
                    *field = ref->zeroIsNone ? Json() : Json(0);
        *table = sorted(*table);
    }
    return out;
}

// Rows are compared by position up to the longer list, with null standing for a row that one side
// lacks. With 3 rows expected and only the first 2 read, the text says "row 2 (of 3, now 2)" and
// "read null", rows counting from 0. Since the rows are sorted by text, one changed record can
// shift others, so the pair shown need not be the same record.
QString firstDifference(const Json &expected, const Json &actual) {
    for (const auto &[table, rows] : expected.items()) {
        const Json got = actual.value(table, Json::array());
        const QString name = QString::fromStdString(table);
        for (size_t i = 0; i < std::max(rows.size(), got.size()); ++i) {
            const Json want = i < rows.size() ? rows[i] : Json();
            const Json have = i < got.size() ? got[i] : Json();
            if (want != have)
                return QStringLiteral("%1 row %2 (of %3, now %4): expected %5, read %6")
                    .arg(name)
                    .arg(i)
                    .arg(rows.size())
                    .arg(got.size())
                    .arg(QString::fromStdString(want.dump()), QString::fromStdString(have.dump()));
        }
    }
    return {};
}

// The log capture starts before the backup, so the console lines cover both steps. The wait after
// the backup lets the service finish before the folder is listed.
Outcome backupAndRestore(const BackupFolder &folder) {
    Outcome outcome;
    LogCapture log;
    outcome.backedUp = await(AutoBackupService::instance().performAutoBackup());
    awaitBackupIdle();
    QStringList backups = folder.names();
    backups.removeIf([](const QString &n) { return !n.startsWith(QStringLiteral("auto_backup_")); });
    if (outcome.backedUp && !backups.isEmpty()) {
        // The last matching name in the order of names() is restored, so a folder that already
        // holds backups makes that order matter. With no match, file stays empty and restored
        // false.
        outcome.file = folder.filePath(backups.last());
        outcome.restored = await(AutoBackupService::instance().restoreBackup(outcome.file)).restored;
        awaitBackupIdle();
    }
    outcome.console = log.lines();
    return outcome;
}

QString whyNotRestored(const BackupFolder &folder) {
    Json before;
    try {
        before = snapshot();
    } catch (const ApiError &e) {
        return QStringLiteral("the books written are not readable: ") + e.message;
    }
    const Outcome outcome = backupAndRestore(folder);
    // Only console lines containing "失败" (failed) are given as the reason, so the text after the
    // colon can be empty.
    const QString why = outcome.console.filter(QStringLiteral("失败")).join(QLatin1Char('\n'));
    // Checked before the restore, because restored is also false when no backup was made.
    if (!outcome.backedUp)
        return QStringLiteral("no backup: ") + why;
    if (!outcome.restored)
        return QStringLiteral("restore refused: ") + why;
    Json after;
    try {
        after = snapshot();
    } catch (const ApiError &e) {
        return QStringLiteral("the restored books are not readable: ") + e.message;
    }
    return firstDifference(expectedAfterRestore(before), after);
}

Fixture::Fixture(StorageMode mode, const QDateTime &start) : ws(mode), clock(start) {
    freshBackupService(clock, timers);
}

// The service was given this fixture's clock and timers, so it is waited for and reset here,
// before the members are destroyed.
Fixture::~Fixture() {
    awaitBackupIdle();
    AutoBackupService::resetForTests();
}

} // namespace BookRoundTrip
