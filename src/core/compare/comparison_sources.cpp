#include "compare/comparison_sources.h"

#include "compare/comparison_rows.h"
#include "constants/app_version.h"
#include "database/database_helper.h"
#include "database/row.h"
#include "models/records/income.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/purchase.h"
#include "models/records/remittance.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "repositories/local_workspace_table.h"
#include "repositories/repository_base.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

namespace ComparisonSources {

namespace {

ApiError failure(const QString &message) { return ApiError::raisedByApplication(message); }

Json snapshot(const Workspace &workspace, const Clock &clock, Json data) {
    Json info = Json::object();
    info["username"] = JsonUtils::toStd(currentUsername());
    info["workspaceName"] = JsonUtils::toStd(workspace.name);
    info["workspaceId"] = workspace.id;
    info["exportTime"] = JsonUtils::toStd(TimeText::localIso(clock()));
    info["version"] = AppVersion::version;
    Json out = Json::object();
    out["exportInfo"] = std::move(info);
    out["data"] = std::move(data);
    return out;
}

const QStringList &serverPaths() {
    static const QStringList paths = [] {
        QStringList out;
        for (const QString &table : ComparisonRows::tableNames())
            out << QStringLiteral("/api/") + table;
        return out;
    }();
    return paths;
}

// The record reader of each kind, over a server row (fromJson) or a local one (fromRow).
template <typename Model>
struct ReadAs {
    static void record(const Json &row) { Model::fromJson(row); }
    static void record(const Row &row) { Model::fromRow(row); }
};

// Reads a row of `table` (a JSON row of a server page or a row of the local file) with the
// record reader of its kind, which throws for a row without a field it requires, or with one of
// the wrong type or out of range, as that row fails every list, statement and backup. Compared
// with defaults in place of what is missing, such rows would pass for records that are alike.
// The rows themselves go on to the engine as they stand.
template <typename Source>
void readAsRecord(const QString &table, const Source &row) {
    using Reader = void (*)(const Source &);
    static const QHash<QString, Reader> readers = {
        {QStringLiteral("products"), &ReadAs<Product>::record},   {QStringLiteral("suppliers"), &ReadAs<Party>::record},
        {QStringLiteral("customers"), &ReadAs<Party>::record},    {QStringLiteral("employees"), &ReadAs<Party>::record},
        {QStringLiteral("purchases"), &ReadAs<Purchase>::record}, {QStringLiteral("sales"), &ReadAs<Sale>::record},
        {QStringLiteral("returns"), &ReadAs<Return>::record},     {QStringLiteral("income"), &ReadAs<Income>::record},
        {QStringLiteral("remittance"), &ReadAs<Remittance>::record},
    };
    if (const Reader read = readers.value(table))
        read(row);
}

} // namespace

QString currentUsername() {
    const std::optional<QString> stored = Preferences::instance().getString(QStringLiteral("current_username"));
    if (stored && !stored->isEmpty())
        return *stored;
    return AuthService::instance().getCurrentUsername().value_or(QString());
}

QCoro::Task<ResolvedSource> resolveSource(SourceSelection selection, QString sideName, QHash<QString, Workspace> workspaces,
                                          Clock clock) {
    if (selection.type == CompareSourceType::jsonFile) {
        if (!selection.jsonData)
            throw failure(sideName + QStringLiteral("尚未选择 JSON 文件"));
        // The engine's own copy: the selection's data stays as it was read.
        co_return ResolvedSource{selection.jsonLabel.value_or(sideName + QStringLiteral(" JSON")), *selection.jsonData};
    }
    if (!selection.workspaceKey || !workspaces.contains(*selection.workspaceKey))
        throw failure(sideName + QStringLiteral("尚未选择 Workspace"));
    const Workspace workspace = workspaces.value(*selection.workspaceKey);
    Json data = co_await buildWorkspaceSnapshot(workspace, clock);
    co_return ResolvedSource{ComparisonSelection::workspaceLabel(workspace), std::move(data)};
}

QCoro::Task<Json> buildWorkspaceSnapshot(Workspace workspace, Clock clock) {
    if (workspace.isLocal())
        co_return co_await buildLocalWorkspaceSnapshot(workspace, clock);
    co_return co_await buildServerWorkspaceSnapshot(workspace, clock);
}

QCoro::Task<Json> buildLocalWorkspaceSnapshot(Workspace workspace, Clock clock) {
    const QString username = currentUsername();
    const std::optional<qint64> userId = co_await DatabaseHelper::instance().getCurrentUserId(username);
    if (!userId)
        throw failure(QStringLiteral("无法确定当前本地用户"));
    // One job: the nine tables as one consistent picture, and one trip to the database worker.
    // The table names come from the fixed list, the ids are bound.
    auto job = [userId = *userId, workspaceId = workspace.id](Db &d) {
        Json data = Json::object();
        for (const QString &table : ComparisonRows::tableNames()) {
            const Rows rows = d.query(
                QStringLiteral("SELECT * FROM %1 WHERE userId = ? AND workspaceId = ? ORDER BY created_at DESC, id DESC").arg(table),
                {userId, workspaceId});
            Json list = Json::array();
            for (const Row &row : rows) {
                // A row the repositories' reader refuses (a figure beyond the books' bounds) fails
                // the read as it fails the lists.
                readAsRecord(table, row);
                list.push_back(ComparisonRows::normalize(table, RepositoryBase::rowData(row, row.columns())));
            }
            data[JsonUtils::toStd(table)] = std::move(list);
        }
        return data;
    };
    Json data = co_await DatabaseHelper::instance().run(job);
    co_return snapshot(workspace, clock, std::move(data));
}

QCoro::Task<Json> buildServerWorkspaceSnapshot(Workspace workspace, Clock clock) {
    const QStringList &paths = serverPaths();
    const qint64 id = workspace.id;
    auto [products, suppliers, customers, employees, purchases, sales, returns, income, remittance] = co_await whenAll(
        fetchServerPaginatedTable(paths[0], id), fetchServerPaginatedTable(paths[1], id),
        fetchServerPaginatedTable(paths[2], id), fetchServerPaginatedTable(paths[3], id),
        fetchServerPaginatedTable(paths[4], id), fetchServerPaginatedTable(paths[5], id),
        fetchServerPaginatedTable(paths[6], id), fetchServerPaginatedTable(paths[7], id),
        fetchServerPaginatedTable(paths[8], id));
    const QList<QList<Json> *> tables = {&products, &suppliers, &customers, &employees, &purchases,
                                         &sales,    &returns,   &income,    &remittance};
    Json data = Json::object();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString &table = ComparisonRows::tableNames().at(i);
        Json list = Json::array();
        for (const Json &row : *tables[i])
            list.push_back(ComparisonRows::normalize(table, row));
        data[JsonUtils::toStd(table)] = std::move(list);
    }
    co_return snapshot(workspace, clock, std::move(data));
}

QCoro::Task<QList<Json>> fetchServerPaginatedTable(QString path, qint64 workspaceId) {
    // One page, or the failure its answer stands for: a refusal with its message, a page that
    // is no page (no list of rows, a row that is no object) as this table's malformed page.
    const QString table = path.section(QLatin1Char('/'), -1);
    auto readPage = [path, table, workspaceId](int page) -> QCoro::Task<PaginatedResponse<Json>> {
        ApiService::Options options;
        options.query = {{QStringLiteral("page"), QString::number(page)},
                         {QStringLiteral("page_size"), QString::number(serverPageSize)}};
        options.workspaceId = workspaceId;
        const ApiResponse<Json> response = co_await ApiService::instance().get<Json>(path, {}, options);
        if (!response.success && !response.message.isEmpty())
            throw failure(response.message);
        try {
            const auto checked = [&table](const Json &row) {
                readAsRecord(table, row);
                return row;
            };
            const auto readRows = [&checked](const Json &data) { return PaginatedResponse<Json>::fromJson(data, checked); };
            co_return readAnswerData(response, readRows);
        } catch (const ApiError &e) {
            if (!e.isMalformedAnswer())
                throw;
            // A figure no arithmetic can make is named as the lists name it.
            if (e.details && e.details->contains("number_problem"))
                throw failure(path + QStringLiteral(" 返回的数据中") +
                              JsonUtils::toQString(e.details->at("number_problem").get<std::string>()));
            throw failure(path + QStringLiteral(" 返回的分页数据格式错误"));
        }
    };
    // A row is known by its "id" (the same row met on two pages is kept once); a row without
    // one is a row of its own wherever it stands.
    qint64 unnamed = 0;
    auto idOf = [&unnamed](const Json &row) {
        if (const Json *id = JsonUtils::find(row, {"id"}))
            return QStringLiteral("id ") + JsonUtils::dump(*id);
        return QStringLiteral("row ") + QString::number(++unnamed);
    };
    int pagesTaken = 0;
    bool tooManyPages = false;
    auto onPage = [&pagesTaken, &tooManyPages](const AllRecords<Json> &) {
        tooManyPages = ++pagesTaken > maxServerPages;
        return !tooManyPages;
    };
    const AllRecords<Json> all = co_await readAllPagesWithProgress(readPage, serverPageSize, onPage, idOf);
    if (tooManyPages)
        throw failure(path + QStringLiteral(" 分页过多，请检查接口返回"));
    co_return QList<Json>(all.items);
}

QCoro::Task<QList<Workspace>> loadLocalWorkspacesOnly() {
    const std::optional<QString> username = AuthService::instance().getCurrentUsername();
    if (!username || username->isEmpty())
        co_return QList<Workspace>();
    const std::optional<qint64> userId = co_await DatabaseHelper::instance().getCurrentUserId(*username);
    if (!userId)
        co_return QList<Workspace>();
    co_return co_await LocalWorkspaceTable::listLocal(*userId);
}

} // namespace ComparisonSources
