/*
 * Sets up one user and one workspace in either the local database or a business server and gives
 * tests the same operations on both. The constructor makes the account first, then the workspace,
 * then selects it in ApiService. After that the record methods branch on the mode: local work is
 * SQL through DatabaseHelper, server work goes over _api, a client apart from ApiService, or
 * straight into the fake server's state. _products maps the names given to addProduct() to ids,
 * which the stock helpers rely on. StatementLog stands apart and collects the SQL texts passed to
 * the database's observer.
 */
#include "dual_mode_workspace.h"

#include "case_guard.h"
#include "services/api_service.h"
#include "services/preferences.h"

#include <QUuid>

namespace {

// Turns a JSON value into one that can be bound to a statement. The integer test must come before
// the general number test, which is true for integers too: 1 is bound as a qint64 and 1.0 as a
// double. Arrays and objects are stored as their JSON text.
QVariant variantOf(const Json &value) {
    if (value.is_null())
        return QVariant();
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return JsonUtils::toQString(value.get<std::string>());
    return JsonUtils::dump(value);
}

// The way back from a database value: 64-bit integers and doubles stay numbers, NULL becomes JSON
// null, and every other type is turned into text.
Json jsonOf(const QVariant &value) {
    if (value.isNull())
        return Json();
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double)
        return value.toDouble();
    return JsonUtils::toStd(value.toString());
}

// The table and column names come from the tests' own fixed texts, never from input.
qint64 insertRow(const QString &table, const Json &fields) {
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const auto &[key, value] : fields.items()) {
        columns << JsonUtils::toQString(key);
        marks << QStringLiteral("?");
        values << variantOf(value);
    }
    // Columns, marks and values grew in the same loop, so the nth mark belongs to the nth column.
    // Fields name and stock for products give INSERT INTO products (name, stock) VALUES (?, ?).
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    auto job = [sql, values](Db &d) { return d.insert(sql, values); };
    return await(DatabaseHelper::instance().run(job));
}

// The party column of a purchase, sale or return.
const char *partyKey(const QString &collection) {
    // Every collection other than purchases gets customerId, so a caller must pass only one of the
    // three.
    return collection == QStringLiteral("purchases") ? "supplierId" : "customerId";
}

Json optionalJson(std::optional<qint64> value) { return value ? Json(*value) : Json(); }

} // namespace

QString storageModeName(StorageMode mode) {
    return mode == StorageMode::Local ? QStringLiteral("local") : QStringLiteral("server");
}

void addStorageModes() {
    QTest::addColumn<StorageMode>("mode");
    for (StorageMode mode : {StorageMode::Local, StorageMode::Server})
        QTest::newRow(qPrintable(storageModeName(mode))) << mode;
}

// Crosses the two modes with four writes into eight rows, named like "local changed/edit". The
// word before the slash is what the other member did, the one after it what the test then tries.
void addOtherMemberWriteRows() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<QString>("write");
    for (StorageMode mode : {StorageMode::Local, StorageMode::Server})
        for (const char *write : {"changed/edit", "changed/delete", "deleted/edit", "deleted/delete"})
            QTest::newRow(qPrintable(storageModeName(mode) + QLatin1Char(' ') + QLatin1String(write))) << mode << QString::fromLatin1(write);
}

// Adds an underscore and the first 12 hex digits of a random UUID, so repeated runs against one
// server do not meet the same name.
QString uniqueUsername(const QString &name) {
    return name + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A blank variable counts as unset. One trailing slash is cut off because the request paths here
// begin with one.
std::optional<QString> DualModeWorkspace::externalServerUrl() {
    const QString url = qEnvironmentVariable("VALDRIN_TEST_SERVER_URL").trimmed();
    if (url.isEmpty())
        return std::nullopt;
    return url.endsWith(QLatin1Char('/')) ? url.chopped(1) : url;
}

DualModeWorkspace::DualModeWorkspace(StorageMode mode, const QString &username, TestServer choice)
    : _mode(mode), _username(username) {
    // The user has to exist first: _addWorkspace() below needs _userId for the owner in local mode
    // and the logged-in _api in server mode.
    if (isLocal()) {
        Json user = Json::object();
        user["username"] = JsonUtils::toStd(username);
        user["password"] = "";
        _userId = insertRow(QStringLiteral("users"), user);
    } else {
        // The environment's server is used only when the test allows it and a URL is set;
        // otherwise a fake server is started for this object.
        std::optional<QString> url = choice == TestServer::FromEnvironment ? externalServerUrl() : std::nullopt;
        if (url) {
            // An outside server may still hold the plain name from an earlier run. The new name
            // goes into _username, so the preference set below matches the account.
            _username = uniqueUsername(username);
        } else {
            _server = std::make_unique<FakeBusinessServer>();
            _server->start(0);
            url = _server->baseUrl();
        }
        const ApiSeeder::Account account = ApiSeeder::registerUser(*url, _username, QStringLiteral("secret"));
        _userId = account.userId;
        _api.emplace(*url, account.token);
        ApiService::instance().setBaseUrl(*url);
        ApiService::instance().setToken(account.token);
    }
    // Both modes store the name that was really registered, which differs from the argument on an
    // outside server.
    Preferences::instance().setString(QStringLiteral("current_username"), _username);
    _workspaceId = _addWorkspace(QStringLiteral("店"));
    switchWorkspace(false);
}

DualModeWorkspace::~DualModeWorkspace() { ApiService::instance().clearWorkspaceId(); }

// Only a fake server started by the constructor can be returned. In local mode, or with an outside
// server, the case ends here with a CaseFailure, so code after a call to this can count on the
// fake state.
FakeBusinessServer &DualModeWorkspace::server() const {
    if (!_server)
        failCase(QStringLiteral("DualModeWorkspace::server: no fake server in this mode (a case that needs it starts with FAKE_SERVER_ONLY)"));
    return *_server;
}

qint64 DualModeWorkspace::_addWorkspace(const QString &name) {
    if (isServer()) {
        // A user's workspace names are unique on the server.
        Json body = Json::object();
        const int n = int(_serverWorkspaces.size());
        // The first two workspaces keep their names, as the constructor's and the other one's
        // differ. From the third on the count is added: with two already made, a further 别店
        // becomes 别店2.
        body["name"] = JsonUtils::toStd(n < 2 ? name : name + QString::number(n));
        body["storage_type"] = "server";
        // The id is remembered because record() looks through all workspaces made here.
        _serverWorkspaces.append(_api->post(QStringLiteral("/api/workspaces"), body)["id"].get<qint64>());
        return _serverWorkspaces.last();
    }
    Json workspace = Json::object();
    workspace["name"] = JsonUtils::toStd(name);
    workspace["ownerId"] = _userId;
    workspace["storage_type"] = "local";
    return insertRow(QStringLiteral("workspaces"), workspace);
}

void DualModeWorkspace::useTimeouts(ApiService::Timeouts timeouts) {
    // Address and token are copied out before the reset, which replaces the service's state, and
    // put back after it. The main workspace is then selected, even if the other one was before.
    const QString url = ApiService::instance().baseUrl();
    const std::optional<QString> token = ApiService::instance().getToken();
    ApiService::resetForTests(timeouts);
    ApiService::instance().setBaseUrl(url);
    if (token)
        ApiService::instance().setToken(*token);
    switchWorkspace(false);
}

qint64 DualModeWorkspace::addOtherWorkspace() { return _addWorkspace(QStringLiteral("别店")); }

// Made on first use and then kept, so repeated calls give the same id, while addOtherWorkspace()
// makes a new workspace each time.
qint64 DualModeWorkspace::otherWorkspaceId() {
    if (!_otherWorkspaceId)
        _otherWorkspaceId = addOtherWorkspace();
    return *_otherWorkspaceId;
}

// Choosing the other workspace creates it if need be. The name passed is the same for both, so
// only the id tells them apart.
void DualModeWorkspace::switchWorkspace(bool other) {
    ApiService::instance().setWorkspaceId(other ? otherWorkspaceId() : _workspaceId, QStringLiteral("店"),
                                          storageModeName(_mode));
}

qint64 DualModeWorkspace::insertRecord(const QString &collection, Json fields, std::optional<qint64> workspaceId) {
    const qint64 workspace = _ws(workspaceId);
    static const QStringList viaApi{"suppliers", "customers", "employees", "products", "purchases",
                                    "sales",     "returns",   "income",    "remittance"};
    // On a server, a record without a fixed id in one of these collections is posted like a real
    // client's. A given id, or another collection, cannot go that way and is written straight into
    // the fake server's state further down.
    if (isServer() && !fields.contains("id") && viaApi.contains(collection))
        return _postRecord(collection, fields, workspace);
    Json record = Json::object();
    if (fields.contains("id"))
        record["id"] = fields["id"];
    else if (isServer())
        record["id"] = _server->state().nextRecordId++;
    record["userId"] = _userId;
    // Only the local row carries its workspace; in the fake state the workspace is a key of the
    // map that holds the record.
    if (isLocal())
        record["workspaceId"] = workspace;
    // The given fields are copied last, so a userId or workspaceId among them replaces the default
    // set above.
    for (const auto &[key, value] : fields.items())
        record[key] = value;
    if (isLocal())
        return insertRow(collection, record);
    const qint64 id = record["id"].get<qint64>();
    server().state().records[collection][workspace].insert(id, record);
    return id;
}

qint64 DualModeWorkspace::_postRecord(const QString &collection, Json fields, qint64 workspaceId) {
    // A record that names a product the workspace lacks gets that product posted first, with a
    // stock of 100. It is not entered in _products, so stockOf() and versionOf() do not find it by
    // name.
    if (fields.contains("productName") && collection != QLatin1String("products")) {
        bool known = false;
        for (const Json &product : _serverRows(QStringLiteral("products"), workspaceId))
            known = known || product.value("name", Json()) == fields["productName"];
        if (!known)
            _postProduct(JsonUtils::toQString(fields["productName"].get<std::string>()), 100, QStringLiteral("袋"), workspaceId);
    }
    Json body = Json::object();
    // Null fields and version are left out of the request: a sale added without a party has a null
    // customerId here, and the body sent has no such key.
    for (const auto &[key, value] : fields.items())
        if (!value.is_null() && key != "version")
            body[key] = value;
    return _api->post(QStringLiteral("/api/") + collection, body, workspaceId)["id"].get<qint64>();
}

QList<Json> DualModeWorkspace::_serverRows(const QString &collection, qint64 workspaceId) const {
    // Asks for one page of up to 10000 rows; what lies beyond it is not seen by the callers.
    const Json page = _api->get(QStringLiteral("/api/%1?page=1&page_size=10000").arg(collection), workspaceId);
    QList<Json> rows;
    for (const Json &row : page.value("items", Json::array()))
        rows.append(row);
    return rows;
}

// Finds a record by id in any workspace of this object and gives JSON null when there is none. The
// server side lists the collection in each workspace made here and compares ids; the local side
// needs one query, as ids there are looked up over the whole table.
Json DualModeWorkspace::record(const QString &collection, qint64 id) const {
    if (isServer()) {
        for (qint64 workspace : _serverWorkspaces)
            for (const Json &row : _serverRows(collection, workspace))
                if (row.value("id", Json()) == Json(id))
                    return row;
        return Json();
    }
    const Rows rows = queryNow(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(collection), {id});
    if (rows.isEmpty())
        return Json();
    Json j = Json::object();
    for (const QString &column : rows.columns())
        j[JsonUtils::toStd(column)] = jsonOf(rows.first().value(column));
    return j;
}

// Changes one column without going through the API. Locally the statement touches nothing but that
// column, version included. In server mode it needs the fake server and reaches only records of
// the main workspace.
void DualModeWorkspace::setColumn(const QString &collection, qint64 id, const QString &column, std::optional<qint64> value) {
    if (isLocal()) {
        execNow(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(collection, column),
                {value ? QVariant(*value) : QVariant(), id});
        return;
    }
    server().state().records[collection][_workspaceId][id][JsonUtils::toStd(column)] = optionalJson(value);
}

// Goes out through _api, which has the same account and token as ApiService but is a separate
// client, so the code under test does not take part in the write. The workspace is always the main
// one.
Json DualModeWorkspace::putAsOtherSession(const QString &collection, qint64 id, const Json &body) const {
    return _api->put(QStringLiteral("/api/%1/%2").arg(collection).arg(id), body, _workspaceId);
}

void DualModeWorkspace::deleteAsOtherSession(const QString &collection, qint64 id) const {
    _api->remove(QStringLiteral("/api/%1/%2").arg(collection).arg(id), _workspaceId);
}

// localSet is the text of a SET clause, for example "note = 'x', version = version + 1". Nothing
// is added to it, so a case that depends on a version step has to write it there.
void DualModeWorkspace::changeAsOtherMember(const QString &collection, qint64 id, const QString &localSet,
                                            const Json &serverBody) const {
    if (isLocal())
        execNow(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(collection, localSet), {id});
    else
        putAsOtherSession(collection, id, serverBody);
}

void DualModeWorkspace::deleteAsOtherMember(const QString &collection, qint64 id) const {
    if (isLocal())
        execNow(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(collection), {id});
    else
        deleteAsOtherSession(collection, id);
}

qint64 DualModeWorkspace::addParty(const QString &collection, const QString &name, std::optional<qint64> workspaceId) {
    Json fields = Json::object();
    fields["name"] = JsonUtils::toStd(name);
    return insertRecord(collection, fields, workspaceId);
}

// The quantity is fixed at 1, and a missing party is passed on as null: stored as NULL locally,
// left out of the request on a server.
qint64 DualModeWorkspace::addRecord(const QString &collection, const QString &productName, std::optional<qint64> partyId,
                                    std::optional<qint64> workspaceId) {
    Json fields = Json::object();
    fields["productName"] = JsonUtils::toStd(productName);
    fields["quantity"] = 1.0;
    fields[partyKey(collection)] = optionalJson(partyId);
    return insertRecord(collection, fields, workspaceId);
}

// Works in server mode only, since _api is set in no other. The tables are wrapped in an envelope
// with export details, and the time in it is a fixed text, so every run sends the same one.
void DualModeWorkspace::importRecords(const Json &tables) {
    Json info = Json::object();
    info["username"] = JsonUtils::toStd(_username);
    info["exportTime"] = "2024-05-01T08:00:00.000";
    info["workspaceName"] = "店";
    info["workspaceId"] = _workspaceId;
    Json body = Json::object();
    body["exportInfo"] = info;
    body["data"] = tables;
    _api->post(QStringLiteral("/api/workspaces/%1/import-data").arg(_workspaceId), body, _workspaceId);
}

// Each record becomes "product/party", such as "tea/5", or "tea/-" without a party. The list is
// sorted, so one expected list fits both modes whatever order the rows come in.
QStringList DualModeWorkspace::records(const QString &collection, std::optional<qint64> workspaceId) const {
    const char *party = partyKey(collection);
    QStringList out;
    const auto add = [&out](const QString &name, std::optional<qint64> partyId) {
        out << name + QLatin1Char('/') + (partyId ? QString::number(*partyId) : QStringLiteral("-"));
    };
    if (isLocal()) {
        const QString sql = QStringLiteral("SELECT productName, %1 AS party FROM %2 WHERE workspaceId = ?")
                                .arg(QLatin1String(party), collection);
        for (const Row &row : queryNow(sql, {_ws(workspaceId)}))
            add(row.text(QStringLiteral("productName")).value_or(QString()), row.integer(QStringLiteral("party")));
    } else {
        for (const Json &record : _serverRows(collection, _ws(workspaceId))) {
            const Json p = record.value(party, Json());
            add(JsonUtils::toQString(record["productName"].get<std::string>()),
                p.is_number_integer() ? std::optional<qint64>(p.get<qint64>()) : std::nullopt);
        }
    }
    out.sort();
    return out;
}

qint64 DualModeWorkspace::_postProduct(const QString &name, std::optional<double> stock, const QString &unit,
                                       qint64 workspaceId) {
    Json body = Json::object();
    body["name"] = JsonUtils::toStd(name);
    body["stock"] = stock.value_or(0);
    body["unit"] = JsonUtils::toStd(unit);
    return _api->post(QStringLiteral("/api/products"), body, workspaceId)["id"].get<qint64>();
}

// A missing stock is stored as NULL locally but posted as 0 to a server. Adding a name again makes
// a second product, and the name then stands for the newer one.
qint64 DualModeWorkspace::addProduct(const QString &name, std::optional<double> stock, const QString &unit) {
    if (isServer()) {
        const qint64 id = _postProduct(name, stock, unit, _workspaceId);
        _products.insert(name, id);
        return id;
    }
    Json fields = Json::object();
    fields["name"] = JsonUtils::toStd(name);
    fields["stock"] = stock ? Json(*stock) : Json();
    fields["unit"] = JsonUtils::toStd(unit);
    fields["version"] = 1;
    const qint64 id = insertRecord(QStringLiteral("products"), fields);
    _products.insert(name, id);
    return id;
}

void DualModeWorkspace::removeProduct(const QString &name) {
    // Taking the id out also forgets the name, so stockOf() gives nothing and versionOf() gives 0
    // afterwards.
    const qint64 id = _products.take(name);
    if (isLocal())
        execNow(QStringLiteral("DELETE FROM products WHERE id = ?"), {id});
    else
        server().state().records[QStringLiteral("products")][_workspaceId].remove(id);
}

void DualModeWorkspace::setStock(const QString &name, std::optional<double> stock) {
    const qint64 id = _products.value(name);
    if (isLocal()) {
        // The version is raised by hand here, as no repository takes part in this write.
        execNow(QStringLiteral("UPDATE products SET stock = ?, version = version + 1 WHERE id = ?"),
                {stock ? QVariant(*stock) : QVariant(), id});
        return;
    }
    const Json product = record(QStringLiteral("products"), id);
    Json body = Json::object();
    // The update is built from the product as stored now, with the version just read, and null
    // fields are left out. The new stock goes in after the loop, or the old one would overwrite
    // it.
    for (const char *key : {"name", "stock", "unit", "supplierId", "version"})
        if (!product.value(key, Json()).is_null())
            body[key] = product[key];
    body["stock"] = stock.value_or(0);
    _api->put(QStringLiteral("/api/products/%1").arg(id), body, _workspaceId);
}

Json DualModeWorkspace::_product(const QString &name) const {
    return _products.contains(name) ? record(QStringLiteral("products"), _products.value(name)) : Json();
}

// An unknown or removed name and a NULL stock all give nullopt, so a test cannot tell them apart
// by this value.
std::optional<double> DualModeWorkspace::stockOf(const QString &name) const {
    const Json product = _product(name);
    return product.is_object() && product["stock"].is_number() ? std::optional<double>(product["stock"].get<double>())
                                                                : std::nullopt;
}

// Zero means that no version was found; a product added locally starts at 1.
qint64 DualModeWorkspace::versionOf(const QString &name) const {
    const Json product = _product(name);
    return product.is_object() && product["version"].is_number() ? product["version"].get<qint64>() : 0;
}

Rows DualModeWorkspace::auditRows() { return queryNow(QStringLiteral("SELECT * FROM operation_logs ORDER BY id")); }

StatementLog::StatementLog() : _seen(std::make_shared<std::pair<std::mutex, QStringList>>()) {
    // The observer holds its own share of the list, so the list stays valid for a call still
    // running while this object is destroyed. The mutex lets statements arrive on another thread
    // than the one reading them.
    auto seen = _seen;
    DatabaseHelper::instance().setStatementObserverForTests([seen](const QString &sql) {
        std::lock_guard lock(seen->first);
        seen->second.append(sql);
    });
}

// An empty function takes the observer off again. There is one observer setting on the helper, so
// two logs alive at once would share it.
StatementLog::~StatementLog() { DatabaseHelper::instance().setStatementObserverForTests({}); }

// Returns a copy made under the lock, which later statements do not change.
QStringList StatementLog::statements() const {
    std::lock_guard lock(_seen->first);
    return _seen->second;
}

QStringList StatementLog::containing(const QString &text) const { return statements().filter(text); }

// A server key includes the address ApiService has at the time of the call, so it must be taken
// while that still points at this server.
WorkspaceKey DualModeWorkspace::workspaceKey() const {
    return isLocal() ? WorkspaceKey::local(_workspaceId) : WorkspaceKey::server(_workspaceId, ApiService::instance().baseUrl());
}
