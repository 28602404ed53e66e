/*
 * Builds a workspace data file in separate steps: gatherData reads the tables through their
 * repositories and turns the records into JSON, exportInfo or backupInfo makes the header, and
 * encode joins header and data into bytes. The functions share no mutable state, so the caller
 * carries each result to the next step. The reads overlap and the conversion runs in the
 * background, which is why gatherData is a coroutine while the rest are plain calls.
 */
#include "backup/workspace_data_file.h"

#include "constants/app_version.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "utils/background_work.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

#include <QCoroFuture>

#include <utility>

namespace WorkspaceDataFile {

namespace {
// Starts from an explicit array so that a table without records is written as [] and not as null,
// which summarize would not count as a list.
template <typename T>
Json rowsOf(const QList<T> &records) {
    Json rows = Json::array();
    for (const T &record : records)
        rows.push_back(record.toJson());
    return rows;
}
} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept. Its names must stay the same as the keys that gatherData writes.
const QStringList &tableKeys() {
    static const QStringList keys{QStringLiteral("products"),  QStringLiteral("suppliers"), QStringLiteral("customers"),
                                  QStringLiteral("employees"), QStringLiteral("purchases"), QStringLiteral("sales"),
                                  QStringLiteral("returns"),   QStringLiteral("income"),    QStringLiteral("remittance")};
    return keys;
}

// The repositories and page lambdas are locals of the coroutine frame, so they stay alive across
// the co_await below while the reads still use them.
QCoro::Task<Json> gatherData(std::optional<WorkspaceTarget> workspace) {
    ProductRepository productRepo;
    SupplierRepository supplierRepo;
    CustomerRepository customerRepo;
    EmployeeRepository employeeRepo;
    PurchaseRepository purchaseRepo;
    SaleRepository saleRepo;
    ReturnRepository returnRepo;
    IncomeRepository incomeRepo;
    RemittanceRepository remittanceRepo;
    if (workspace) {
        // Pinning has to come before any read is made: a read starts as soon as its task is
        // created and could otherwise go to the current workspace.
        for (RepositoryBase *repo : std::initializer_list<RepositoryBase *>{
                 &productRepo, &supplierRepo, &customerRepo, &employeeRepo, &purchaseRepo, &saleRepo, &returnRepo,
                 &incomeRepo, &remittanceRepo})
            repo->pinWorkspace(*workspace);
    }

    // Holds the repository by reference, so it must not outlive productRepo. Each page lambda
    // passes the same pageSize that readAllPages is given below; the two must agree for the paging
    // to work out.
    auto productPage = [&productRepo](int page) { return productRepo.getProducts(page, pageSize); };
    auto purchasePage = [&purchaseRepo](int page) { return purchaseRepo.getPurchases(page, pageSize); };
    auto salePage = [&saleRepo](int page) { return saleRepo.getSales(page, pageSize); };
    auto returnPage = [&returnRepo](int page) { return returnRepo.getReturns(page, pageSize); };
    auto incomePage = [&incomeRepo](int page) { return incomeRepo.getIncomes(page, pageSize); };
    auto remittancePage = [&remittanceRepo](int page) { return remittanceRepo.getRemittances(page, pageSize); };

    // QCoro tasks start when they are made: all nine are under way before the first is awaited.
    auto products = readAllPages(productPage, pageSize);
    // The party reads return the whole list in one call, so they need no paging.
    auto suppliers = supplierRepo.getAllSuppliers();
    auto customers = customerRepo.getAllCustomers();
    auto employees = employeeRepo.getAllEmployees();
    auto purchases = readAllPages(purchasePage, pageSize);
    auto sales = readAllPages(salePage, pageSize);
    auto returns = readAllPages(returnPage, pageSize);
    auto income = readAllPages(incomePage, pageSize);
    auto remittance = readAllPages(remittancePage, pageSize);
    // Waits for the nine reads together. The argument order fixes the tuple positions that toData
    // reads by number: products are 0, purchases 4, remittance 8. Moving an argument means moving
    // its std::get index as well.
    auto all = co_await whenAll(std::move(products), std::move(suppliers), std::move(customers), std::move(employees),
                                std::move(purchases), std::move(sales), std::move(returns), std::move(income),
                                std::move(remittance));

    // 100,000 records take long to turn into JSON: off the event loop.
    auto toData = [](const auto &tables) {
        Json data = Json::object();
        // A paged read gives a result whose records are in items, while a party read gives the
        // list itself; hence .items on some lines and not on others.
        data["products"] = rowsOf(std::get<0>(tables).items);
        data["suppliers"] = rowsOf(std::get<1>(tables));
        data["customers"] = rowsOf(std::get<2>(tables));
        data["employees"] = rowsOf(std::get<3>(tables));
        data["purchases"] = rowsOf(std::get<4>(tables).items);
        data["sales"] = rowsOf(std::get<5>(tables).items);
        data["returns"] = rowsOf(std::get<6>(tables).items);
        data["income"] = rowsOf(std::get<7>(tables).items);
        data["remittance"] = rowsOf(std::get<8>(tables).items);
        return data;
    };
    // The records are moved into the background job, so `all` must not be used after this line.
    co_return co_await runInBackground(std::move(all), toData);
}

Json exportInfo(const Source &source, std::chrono::system_clock::time_point when) {
    Json header = Json::object();
    header["username"] = JsonUtils::toStd(source.username);
    header["workspaceName"] = JsonUtils::toStd(source.workspaceName);
    header["workspaceId"] = source.workspace.id();
    header["exportTime"] = JsonUtils::toStd(TimeText::localIso(when));
    header["version"] = AppVersion::version;
    // Adds the fields that tell workspaces with equal ids apart. On import, summarize hands this
    // header to matchesHeader and falls back to workspaceId alone when that gives no answer.
    source.workspace.writeTo(header);
    return header;
}

// Written under "backupInfo", this header does not pass summarize, which asks for "exportInfo".
Json backupInfo(const Source &source, std::chrono::system_clock::time_point when) {
    Json header = Json::object();
    header["type"] = "auto_backup";
    header["username"] = JsonUtils::toStd(source.username);
    header["workspaceId"] = source.workspace.id();
    header["workspaceName"] = JsonUtils::toStd(source.workspaceName);
    header["backupTime"] = JsonUtils::toStd(TimeText::localIso(when));
    header["version"] = AppVersion::version;
    source.workspace.writeTo(header);
    return header;
}

// Header and data are taken by value and moved into the file object, so a caller that moves its
// tables in avoids a copy of the whole workspace.
QByteArray encode(const char *headerKey, Json header, Json data) {
    Json file = Json::object();
    file[headerKey] = std::move(header);
    file["data"] = std::move(data);
    return JsonUtils::dumpUtf8(file);
}

QString exportFileName(const QString &username, const QString &workspaceName,
                       std::chrono::system_clock::time_point when) {
    // Colons are not allowed in Windows file names. Each is replaced by one character, so the
    // length holds and the first 19 characters are the date and time to the second:
    // 2024-05-01T13:45:12 becomes 2024-05-01T13-45-12, and anything after that is cut.
    const QString stamp = TimeText::localIso(when).replace(QLatin1Char(':'), QLatin1Char('-')).left(19);
    return username + QLatin1Char('_') + workspaceName + QStringLiteral("数据_") + stamp + QStringLiteral(".json");
}

} // namespace WorkspaceDataFile
