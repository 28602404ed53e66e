/*
 * Puts a signed-in user into a current workspace with a second one beside it, either in the local
 * database or in a fake server's store, and writes and reads rows there past the repositories. The
 * constructor points the process-wide Preferences, RepositoryBase clock and ApiService at that
 * user and workspace, and the row helpers then branch on isServer() to reach the same storage.
 * Because those settings are shared, a second instance alive at the same time would overwrite the
 * first one's.
 */
#include "record_workspace.h"

#include "repositories/repository_base.h"
#include "services/api_service.h"
#include "services/preferences.h"

#include <atomic>
#include <chrono>

namespace {
const QString kUser = QStringLiteral("tester");

// The party column of a purchase, sale or return.
QString partyColumn(const QString &table) {
    // Any table other than "purchases" is taken to carry a customerId, so a table without a party
    // column must not be passed.
    return table == QStringLiteral("purchases") ? QStringLiteral("supplierId") : QStringLiteral("customerId");
}

// A clock that moves on by a millisecond at every reading, so that creation times order rows.
Clock steppingClock() {
    // The counter is shared so that copies of the returned clock count on together instead of each
    // starting again: the first reading is start + 1 ms, the second start + 2 ms, whichever copy
    // is asked.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    const auto start = std::chrono::system_clock::now();
    return [ticks, start] { return start + std::chrono::milliseconds(++*ticks); };
}
} // namespace

RecordWorkspace::RecordWorkspace(Mode mode) : _mode(mode) {
    Preferences::instance().setString(QStringLiteral("current_username"), kUser);
    RepositoryBase::setClockForTests(steppingClock());
    const QString type = isServer() ? QStringLiteral("server") : QStringLiteral("local");
    if (isServer()) {
        _server = std::make_unique<FakeBusinessServer>();
        _server->start();
        _userId = _server->addUser(kUser, QStringLiteral("secret"));
        ApiService::instance().setBaseUrl(_server->baseUrl());
        ApiService::instance().setToken(_server->issueToken(_userId));
        _workspaceId = _server->state().addWorkspace(_userId, QStringLiteral("店"), type)["id"].get<qint64>();
        _otherWorkspaceId = _server->state().addWorkspace(_userId, QStringLiteral("别店"), type)["id"].get<qint64>();
    } else {
        execNow(QStringLiteral("INSERT INTO users (username, password) VALUES (?, '')"), {kUser});
        _userId = queryNow(QStringLiteral("SELECT id FROM users WHERE username = ?"), {kUser}).first().integer("id").value();
        // Each new id is read back as the table's highest, which holds as long as nothing else
        // inserts between the two statements.
        for (qint64 *id : {&_workspaceId, &_otherWorkspaceId}) {
            execNow(QStringLiteral("INSERT INTO workspaces (name, ownerId, storage_type) VALUES ('店', ?, 'local')"), {_userId});
            *id = queryNow(QStringLiteral("SELECT MAX(id) AS id FROM workspaces")).first().integer("id").value();
        }
    }
    // Comes last because it needs the id from either branch; the local mode also takes its current
    // workspace from here.
    ApiService::instance().setWorkspaceId(_workspaceId, QStringLiteral("店"), type);
}

// An empty Clock replaces the stepping one, which would otherwise stay in RepositoryBase after
// this object is gone.
RecordWorkspace::~RecordWorkspace() { RepositoryBase::setClockForTests({}); }

qint64 RecordWorkspace::addParty(const QString &table, const QString &name, std::optional<qint64> workspaceId) {
    if (!isServer()) {
        // SQL cannot bind a table name, so it is pasted into the text and must be a fixed name
        // from the test; the values are bound.
        execNow(QStringLiteral("INSERT INTO %1 (userId, workspaceId, name) VALUES (?, ?, ?)").arg(table),
                {_userId, _ws(workspaceId), name});
        return queryNow(QStringLiteral("SELECT MAX(id) AS id FROM %1").arg(table)).first().integer("id").value();
    }
    FakeState &state = _server->state();
    // Parties and records draw on this one counter, so their ids differ across the fake's tables,
    // while locally each table numbers its own rows.
    const qint64 id = state.nextRecordId++;
    FakeJson party = FakeJson::object();
    party["id"] = id;
    party["userId"] = _userId;
    party["name"] = name.toStdString();
    party["note"] = nullptr;
    party["created_at"] = FakeState::nowText().toStdString();
    party["updated_at"] = FakeState::nowText().toStdString();
    state.records[table][_ws(workspaceId)].insert(id, party);
    return id;
}

qint64 RecordWorkspace::addRecord(const QString &table, const QString &productName, std::optional<qint64> partyId,
                                  std::optional<qint64> workspaceId) {
    const QString party = partyColumn(table);
    // An invalid QVariant is bound as NULL, which is how a record without a party is stored.
    const QVariant partyValue = partyId ? QVariant(*partyId) : QVariant();
    if (!isServer()) {
        execNow(QStringLiteral("INSERT INTO %1 (userId, workspaceId, productName, quantity, %2) VALUES (?, ?, ?, 1, ?)")
                    .arg(table, party),
                {_userId, _ws(workspaceId), productName, partyValue});
        return queryNow(QStringLiteral("SELECT MAX(id) AS id FROM %1").arg(table)).first().integer("id").value();
    }
    FakeState &state = _server->state();
    const qint64 id = state.nextRecordId++;
    FakeJson record = FakeJson::object();
    record["id"] = id;
    record["userId"] = _userId;
    record["productName"] = productName.toStdString();
    record["quantity"] = 1.0;
    // The key is written as null rather than left out, because records() looks it up in a const
    // object, where a missing key is not allowed.
    record[party.toStdString()] = partyId ? FakeJson(*partyId) : FakeJson();
    record["created_at"] = FakeState::nowText().toStdString();
    state.records[table][_ws(workspaceId)].insert(id, record);
    return id;
}

QStringList RecordWorkspace::records(const QString &table, std::optional<qint64> workspaceId) {
    const QString party = partyColumn(table);
    QStringList out;
    const auto add = [&out](const QString &name, std::optional<qint64> partyId) {
        out << name + QLatin1Char('/') + (partyId ? QString::number(*partyId) : QStringLiteral("-"));
    };
    if (!isServer()) {
        for (const Row &row : queryNow(QStringLiteral("SELECT productName, %1 AS party FROM %2 WHERE workspaceId = ?").arg(party, table),
                                       {_ws(workspaceId)}))
            add(row.text("productName").value_or(QString()), row.integer("party"));
    } else {
        // value() yields an empty result for a table or workspace that has no records yet, where
        // [] would add an entry to the store.
        for (const FakeJson &record : _server->state().records.value(table).value(_ws(workspaceId))) {
            const FakeJson &p = record[party.toStdString()];
            add(QString::fromStdString(record["productName"].get<std::string>()),
                p.is_number_integer() ? std::optional<qint64>(p.get<qint64>()) : std::nullopt);
        }
    }
    // Neither source promises an order, so sorting makes the modes comparable. The order is that
    // of text: "a/10" comes before "a/2".
    out.sort();
    return out;
}

void RecordWorkspace::setColumn(const QString &table, qint64 id, const QString &column, std::optional<qint64> value) {
    if (!isServer()) {
        execNow(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(table, column), {value ? QVariant(*value) : QVariant(), id});
        return;
    }
    // The id must belong to a stored record of the current workspace: for an unknown one, [] would
    // add an entry holding just this column, while the local UPDATE would match no row.
    _server->state().records[table][_workspaceId][id][column.toStdString()] = value ? FakeJson(*value) : FakeJson();
}

Rows RecordWorkspace::auditRows() {
    return queryNow(QStringLiteral("SELECT * FROM operation_logs WHERE workspaceId = ? ORDER BY id"), {_workspaceId});
}
