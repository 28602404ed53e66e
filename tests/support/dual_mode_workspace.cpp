#include "dual_mode_workspace.h"

#include "services/api_service.h"
#include "services/preferences.h"

namespace {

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

Json jsonOf(const QVariant &value) {
    if (value.isNull())
        return Json();
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double)
        return value.toDouble();
    return JsonUtils::toStd(value.toString());
}

qint64 insertRow(const QString &table, const Json &fields) {
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const auto &[key, value] : fields.items()) {
        columns << JsonUtils::toQString(key);
        marks << QStringLiteral("?");
        values << variantOf(value);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    auto job = [sql, values](Db &d) { return d.insert(sql, values); };
    return await(DatabaseHelper::instance().run(job));
}

} // namespace

void addStorageModes() {
    QTest::addColumn<StorageMode>("mode");
    QTest::newRow("local") << StorageMode::Local;
    QTest::newRow("server") << StorageMode::Server;
}

DualModeWorkspace::DualModeWorkspace(StorageMode mode, const QString &username) : _mode(mode) {
    Preferences::instance().setString(QStringLiteral("current_username"), username);
    ApiService &api = ApiService::instance();
    if (isLocal()) {
        Json user = Json::object();
        user["username"] = JsonUtils::toStd(username);
        user["password"] = "";
        _userId = insertRow(QStringLiteral("users"), user);
        _workspaceId = addOtherWorkspace();
        api.setWorkspaceId(_workspaceId, QStringLiteral("店"), QStringLiteral("local"));
        return;
    }
    _server = std::make_unique<FakeBusinessServer>();
    _server->start(0);
    _userId = _server->addUser(username, QStringLiteral("pw"));
    _workspaceId = addOtherWorkspace();
    api.setBaseUrl(_server->baseUrl());
    api.setToken(_server->issueToken(_userId));
    api.setWorkspaceId(_workspaceId, QStringLiteral("店"), QStringLiteral("server"));
}

DualModeWorkspace::~DualModeWorkspace() { ApiService::instance().clearWorkspaceId(); }

qint64 DualModeWorkspace::addOtherWorkspace() {
    if (!isLocal())
        return _server->state().addWorkspace(_userId, QStringLiteral("店"), QStringLiteral("server"))["id"].get<qint64>();
    Json workspace = Json::object();
    workspace["name"] = "店";
    workspace["ownerId"] = _userId;
    workspace["storage_type"] = "local";
    return insertRow(QStringLiteral("workspaces"), workspace);
}

qint64 DualModeWorkspace::insertRecord(const QString &collection, Json fields, std::optional<qint64> workspaceId) {
    const qint64 workspace = workspaceId.value_or(_workspaceId);
    Json record = Json::object();
    if (fields.contains("id"))
        record["id"] = fields["id"];
    record["userId"] = _userId;
    if (isLocal())
        record["workspaceId"] = workspace;
    for (const auto &[key, value] : fields.items())
        record[key] = value;
    if (isLocal())
        return insertRow(collection, record);
    FakeState &state = _server->state();
    const qint64 id = record.contains("id") ? record["id"].get<qint64>() : state.nextRecordId++;
    record["id"] = id;
    state.records[collection][workspace].insert(id, record);
    return id;
}

Json DualModeWorkspace::record(const QString &collection, qint64 id) const {
    if (!isLocal()) {
        for (const auto &records : _server->state().records.value(collection))
            if (records.contains(id))
                return records.value(id);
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

StatementLog::StatementLog() : _seen(std::make_shared<std::pair<std::mutex, QStringList>>()) {
    auto seen = _seen;
    DatabaseHelper::instance().setStatementObserverForTests([seen](const QString &sql) {
        std::lock_guard lock(seen->first);
        seen->second.append(sql);
    });
}

StatementLog::~StatementLog() { DatabaseHelper::instance().setStatementObserverForTests({}); }

QStringList StatementLog::statements() const {
    std::lock_guard lock(_seen->first);
    return _seen->second;
}

QStringList StatementLog::containing(const QString &text) const { return statements().filter(text); }
