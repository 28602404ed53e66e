// The workspace data file: the gathering of the nine tables in both storage modes, the
// headers and the file's text and name.

#include "backup/workspace_data_file.h"
#include "book_fixtures/current_record.h"
#include "book_fixtures/seeded_workspace.h"
#include "constants/app_version.h"
#include "dual_mode_workspace.h"
#include "repositories/parties/supplier_repository.h"

#include <QDateTime>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Lists the keys in the object's own order, so comparing the result with a list fails on a moved
// key as well as on a missing or extra one.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys << JsonUtils::toQString(key);
    return keys;
}

// 2024-05-01 13:45:12.500 local time.
std::chrono::system_clock::time_point exportMoment() {
    // A QDateTime built without a time zone is local time, so the expected texts hold in whatever
    // zone the tests run. The half second is there to show up in exportTime and to be dropped from
    // the file name.
    const QDateTime when(QDate(2024, 5, 1), QTime(13, 45, 12, 500));
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

// Suppliers, customers and employees are written with the same six keys, so they share one list.
const QStringList partyKeys{"id", "userId", "name", "note", "created_at", "updated_at"};
// The tables stand in the order of SeededWorkspace::seededCounts(), because the test reads both
// lists with one index. The keys within a table are in the order they are written; moving one here
// changes what the test demands of the file.
const QList<std::pair<const char *, QStringList>> rowKeys{
    {"products", {"id", "userId", "name", "description", "stock", "unit", "supplierId", "version", "created_at", "updated_at"}},
    {"suppliers", partyKeys},
    {"customers", partyKeys},
    {"employees", partyKeys},
    {"purchases", {"id", "userId", "productName", "quantity", "purchaseDate", "supplierId", "totalPurchasePrice", "note", "created_at"}},
    {"sales", {"id", "userId", "productName", "quantity", "customerId", "saleDate", "totalSalePrice", "note", "created_at"}},
    {"returns", {"id", "userId", "productName", "quantity", "customerId", "returnDate", "totalReturnPrice", "note", "created_at"}},
    {"income", {"id", "userId", "incomeDate", "customerId", "amount", "discount", "employeeId", "paymentMethod", "note", "created_at"}},
    {"remittance", {"id", "userId", "remittanceDate", "supplierId", "amount", "employeeId", "paymentMethod", "note", "created_at"}},
};

// Returns a pointer into rows, or null if nothing matches, so the Json passed in has to outlive
// the result. A row without the key counts as null and simply does not match, where indexing a
// const object with a missing key would be undefined.
const Json *rowNamed(const Json &rows, const char *key, const char *name) {
    for (const Json &row : rows)
        if (row.value(key, Json()) == Json(name))
            return &row;
    return nullptr;
}
} // namespace

// Qt Test runs each private slot as a case. A slot with the same name plus _data runs first and
// supplies the rows, here one for each storage mode, that QFETCH reads.
class TstWorkspaceDataFile : public QObject {
    Q_OBJECT
private slots:
    void rowsCarryEveryKeyOfTheirTableInOrder_data() { addStorageModes(); }
    void rowsCarryEveryKeyOfTheirTableInOrder() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        SeededWorkspace::seed(ws);
        const Json data = await(WorkspaceDataFile::gatherData());

        // The order of the nine tables is part of the format, so the key lists are compared as
        // sequences.
        QCOMPARE(keysOf(data), WorkspaceDataFile::tableKeys());
        const QList<int> counts = SeededWorkspace::seededCounts();
        for (int t = 0; t < rowKeys.size(); ++t) {
            const auto &[table, keys] = rowKeys.at(t);
            QCOMPARE(int(data[table].size()), counts.at(t));
            // Each row is checked, not just the first: a writer that left out a key when its value
            // is null would pass on a fully filled row and fail on a sparse one.
            for (const Json &row : data[table])
                QCOMPARE(keysOf(row), keys);
        }
        // No description and no supplier: the keys stand, with null.
        const Json *plain = rowNamed(data["products"], "name", "复合肥");
        QVERIFY(plain);
        QVERIFY((*plain)["description"].is_null());
        QVERIFY((*plain)["supplierId"].is_null());
        // The dumped text is searched because as values 10 and 10.0 compare equal in this JSON
        // library. The text alone shows that a whole stock is still written as a real number.
        const QString text = QString::fromUtf8(JsonUtils::dumpUtf8(*rowNamed(data["products"], "name", "尿素")));
        QVERIFY2(text.contains(QStringLiteral("\"stock\":10.0")), qPrintable(text));
    }

    // The purchase outlives its supplier and is exported with 0, which keeps "the supplier was
    // deleted" apart from the null of a record that names none. The supplier is read afresh for
    // the delete, after seeding.
    void aPurchaseOfADeletedSupplierIsWrittenWithSupplierZero() {
        DualModeWorkspace ws(StorageMode::Local);
        const SeededWorkspace seeded = SeededWorkspace::seed(ws);
        SupplierRepository suppliers;
        await(suppliers.deleteSupplier(await(currentParty(QStringLiteral("suppliers"), seeded.supplier)), std::nullopt));
        const Json data = await(WorkspaceDataFile::gatherData());
        QCOMPARE(data["purchases"][0]["supplierId"], Json(0));
    }

    void everyRecordIsGathered_data() { addStorageModes(); }
    // Fills one table past a single page of 10000: the 10001 local products need two pages, the
    // 25000 server sales need three (10000, 10000 and 5000). Stopping after a full page or
    // dropping a short last one changes the count.
    void everyRecordIsGathered() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        int expected = 0;
        const char *table = nullptr;
        if (ws.isLocal()) {
            // One past the page size.
            expected = 10001;
            table = "products";
            // The job captures copies, so it does not depend on this block's variables when the
            // database runs it. One transaction and one prepared statement serve all 10001
            // inserts; committing each row by itself would be far slower.
            auto job = [user = ws.userId(), workspace = ws.workspaceId(), expected](Db &d) {
                auto insert = d.prepare(QStringLiteral(
                    "INSERT INTO products (userId, workspaceId, name, stock, unit) VALUES (?, ?, ?, 1, '袋')"));
                for (int i = 0; i < expected; ++i)
                    insert.exec({user, workspace, QStringLiteral("产品%1").arg(i)});
            };
            await(DatabaseHelper::instance().transaction(job));
        } else {
            expected = 25000;
            table = "sales";
            // Pages of 10000 sales take the fake server longer than the tests' usual limit.
            ws.useTimeouts(ApiService::Timeouts());
            Json sales = Json::array();
            for (int i = 1; i <= expected; ++i) {
                Json sale = Json::object();
                sale["id"] = i;
                sale["productName"] = "尿素";
                sale["quantity"] = 1.0;
                sale["customerId"] = nullptr;
                sale["saleDate"] = "2024-05-01";
                sale["totalSalePrice"] = nullptr;
                sale["note"] = nullptr;
                sales.push_back(sale);
            }
            // The product goes in with the sales because each of them refers to it by name.
            ws.importRecords(Json::object({{"products", Json::parse(R"([{"name": "尿素", "stock": 0, "unit": "袋"}])")}, {"sales", sales}}));
        }
        const Json data = await(WorkspaceDataFile::gatherData());
        QCOMPARE(int(data[table].size()), expected);
        // The row count alone could be right by accident: reading pages 1, 1 and 3 would also give
        // 25000 rows, but just 15000 different ids.
        QSet<qint64> ids;
        for (const Json &row : data[table])
            ids.insert(row["id"].get<qint64>());
        QCOMPARE(int(ids.size()), expected);
        if (onFakeServer(ws, "the pages as asked for, from the fake's request log")) {
            QStringList pages;
            for (const FakeRequest &r : ws.server().requestsTo("GET", QStringLiteral("/api/sales")))
                pages << r.queryValue(QStringLiteral("page")) + QLatin1Char('/') + r.queryValue(QStringLiteral("page_size"));
            // Pages after the first are asked for together, each on a connection of its own:
            // they may reach the server in either order.
            pages.sort();
            // The third page is short, which ends the reading: a request for a fourth page would
            // show up here.
            QCOMPARE(pages, (QStringList{"1/10000", "2/10000", "3/10000"}));
        }
    }

    void aFailingReadFailsTheWholeGatheringAfterAllWereStarted() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts a failing answer");
        // Drops what the setup requested, so the paths looked for below can come from the
        // gathering alone.
        ws.server().clearRequests();
        ws.server().script("GET", QStringLiteral("/api/sales"),
                           FakeReply::error(500, QStringLiteral("销售数据库故障"), QStringLiteral("DB_DOWN")), -1);
        const ApiError e = errorOf(WorkspaceDataFile::gatherData());
        QCOMPARE(e.diagnostic(), QStringLiteral("ApiError(DB_DOWN): 销售数据库故障"));
        // Sales is the sixth of these nine paths. A gathering that read table by table and stopped
        // at the failure would leave no request for returns, income or remittance.
        for (const char *path : {"/api/products", "/api/suppliers/all", "/api/customers/all", "/api/employees/all",
                                 "/api/purchases", "/api/sales", "/api/returns", "/api/income", "/api/remittance"})
            QVERIFY2(!ws.server().requestsTo("GET", QString::fromLatin1(path)).isEmpty(), path);
    }

    // A server that ignores "page" and states neither a total nor a page count serves page 1
    // again: the gathering fails instead of writing a file that holds that page as all sales.
    void aServerServingPageOneAgainFailsTheGathering() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the pages");
        ws.useTimeouts(ApiService::Timeouts());
        Json items = Json::array();
        // Exactly one full page of sales, so the gathering cannot take page 1 for the last one and
        // has to ask for page 2.
        for (int i = 1; i <= WorkspaceDataFile::pageSize; ++i)
            items.push_back(Json{{"id", i}, {"userId", ws.userId()}, {"productName", "尿素"}, {"quantity", 1.0}, {"saleDate", "2024-05-01"}});
        // The answer holds nothing but "items". With no total to compare against, the repeated ids
        // are what gives the server away: page 2 brings ids that page 1 already had.
        Json first = Json::object();
        first["items"] = std::move(items);
        // Each page by its own number: pages may be asked for several at a time.
        for (int p = 1; p <= 3; ++p)
            ws.server().scriptWhen("GET", QStringLiteral("/api/sales"), QUrlQuery{{"page", QString::number(p)}}, FakeReply::ok(first));
        const ApiError e = errorOf(WorkspaceDataFile::gatherData());
        QCOMPARE(e.message, QStringLiteral("数据读取不完整：第 2 页的记录都已在之前的页中读到，无法确认已读取全部记录"));
    }

    void headersAndTheFileText() {
        const WorkspaceDataFile::Source source{QStringLiteral("u"), QStringLiteral("门市"), WorkspaceKey::local(3)};
        Json empty = Json::object();
        // The tables are added in tableKeys() order, and the exact text below then shows that
        // encode() keeps the order it is given.
        for (const QString &table : WorkspaceDataFile::tableKeys())
            empty[JsonUtils::toStd(table)] = Json::array();
        const QByteArray text =
            WorkspaceDataFile::encode("exportInfo", WorkspaceDataFile::exportInfo(source, exportMoment()), empty);
        QCOMPARE(QString::fromUtf8(text),
                 QStringLiteral("{\"exportInfo\":{\"username\":\"u\",\"workspaceName\":\"门市\",\"workspaceId\":3,"
                                "\"exportTime\":\"2024-05-01T13:45:12.500\",\"version\":\"%1\",\"storageType\":\"local\"},\"data\":{\"products\":[],"
                                "\"suppliers\":[],\"customers\":[],\"employees\":[],\"purchases\":[],\"sales\":[],"
                                "\"returns\":[],\"income\":[],\"remittance\":[]}}")
                     .arg(QString::fromLatin1(AppVersion::version)));
        // Checked on the bytes, because QString::fromUtf8 drops a leading byte order mark and the
        // comparison above would not notice one.
        QVERIFY(!text.startsWith("\xEF\xBB\xBF"));

        const Json backup = WorkspaceDataFile::backupInfo(source, exportMoment());
        // A backup's header begins with its type and has backupTime in place of exportTime. For a
        // local workspace there is no "server" key.
        QCOMPARE(keysOf(backup), (QStringList{"type", "username", "workspaceId", "workspaceName", "backupTime", "version", "storageType"}));
        const Json server = WorkspaceDataFile::backupInfo({source.username, source.workspaceName,
                                                           WorkspaceKey::server(3, QStringLiteral("HTTP://Shop.Example:80/api"))},
                                                          exportMoment());
        QCOMPARE(server["storageType"], Json("server"));
        // The address is normalised: scheme and host in lower case, the port kept although it is
        // the default one for http, and the path dropped.
        QCOMPARE(server["server"], Json("http://shop.example:80"));
        QCOMPARE(backup["type"], Json("auto_backup"));
        QCOMPARE(backup["backupTime"], Json("2024-05-01T13:45:12.500"));
    }

    void fileNameKeepsTheNamesAsTheyAre() {
        // The time in a file name has hyphens in place of colons and ends at the seconds, so
        // 13:45:12.500 becomes 13-45-12.
        QCOMPARE(WorkspaceDataFile::exportFileName(QStringLiteral("u"), QStringLiteral("门市"), exportMoment()),
                 QStringLiteral("u_门市数据_2024-05-01T13-45-12.json"));
        // Slash, colon, asterisk and question mark in the two names pass through unchanged; just
        // the time is rewritten.
        QCOMPARE(WorkspaceDataFile::exportFileName(QStringLiteral("a/b"), QStringLiteral("c:d*?"), exportMoment()),
                 QStringLiteral("a/b_c:d*?数据_2024-05-01T13-45-12.json"));
    }
};

// Runs the cases under a QCoreApplication, which gives the awaited tasks an event loop without
// needing a display. The .moc include below is required because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TstWorkspaceDataFile)
#include "tst_workspace_data_file.moc"
