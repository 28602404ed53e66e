#include "repositories/income_repository.h"

namespace {
const QString kCollection = QStringLiteral("income");
const QString kListFailed = QStringLiteral("获取进账记录列表失败");
const QString kCreateFailed = QStringLiteral("创建进账记录失败");
const QString kUpdateFailed = QStringLiteral("更新进账记录失败");
const QString kDeleteFailed = QStringLiteral("删除进账记录失败");

const FromJson<Income> kRead = &Income::fromJson;

Json logData(const Row &row) {
    Json data = Income::fromRow(row).toJson();
    data.erase("created_at");
    return data;
}
} // namespace

IncomeRepository::IncomeRepository()
    : MoneyRecordRepository(Kind{kCollection, QStringLiteral("incomeDate"), QStringLiteral("customerId"),
                                 QStringLiteral("customers"), QStringLiteral("客户"), QStringLiteral("未知客户"),
                                 QStringLiteral("进账记录"), QStringLiteral("进账"), EntityType::income, false, &logData}) {}

// ---- Dispatch ----

QCoro::Task<PaginatedResponse<Income>> IncomeRepository::getIncomes(int page, int pageSize, IncomeFilter filter) {
    const bool local = co_await _isLocal();
    auto task = local ? _getIncomesLocal(page, pageSize, filter) : _getIncomesServer(page, pageSize, filter);
    co_return co_await withFailureText(std::move(task), kListFailed);
}

QCoro::Task<Income> IncomeRepository::createIncome(IncomeCreate body) {
    const bool local = co_await _isLocal();
    auto task = local ? _createIncomeLocal(body) : _createIncomeServer(body);
    co_return co_await withFailureText(std::move(task), kCreateFailed);
}

QCoro::Task<Income> IncomeRepository::updateIncome(qint64 id, IncomeUpdate body) {
    const bool local = co_await _isLocal();
    auto task = local ? _updateIncomeLocal(id, body) : _updateIncomeServer(id, body);
    co_return co_await withFailureText(std::move(task), kUpdateFailed);
}

QCoro::Task<> IncomeRepository::deleteIncome(qint64 id) {
    const bool local = co_await _isLocal();
    auto task = local ? _deleteIncomeLocal(id) : _deleteIncomeServer(id);
    co_await withFailureText(std::move(task), kDeleteFailed);
}

// ---- Local forms ----

QCoro::Task<PaginatedResponse<Income>> IncomeRepository::_getIncomesLocal(int page, int pageSize, IncomeFilter filter) {
    QString where;
    QVariantList args;
    if (filter.startDate) {
        where += QStringLiteral(" AND incomeDate >= ?");
        args << *filter.startDate;
    }
    if (filter.endDate) {
        where += QStringLiteral(" AND incomeDate <= ?");
        args << *filter.endDate;
    }
    if (filter.customerId && *filter.customerId != 0) {
        where += QStringLiteral(" AND customerId = ?");
        args << *filter.customerId;
    } else if (filter.customerId) {
        where += QStringLiteral(" AND (customerId IS NULL OR customerId = 0)");
    }
    const std::function<Income(const Row &)> read = &Income::fromRow;
    co_return co_await _listLocal<Income>(page, pageSize, read, where, args);
}

QCoro::Task<Income> IncomeRepository::_createIncomeLocal(IncomeCreate body) {
    const Columns columns{{QStringLiteral("incomeDate"), body.incomeDate},
                          {QStringLiteral("customerId"), idOrNull(body.customerId)},
                          {QStringLiteral("amount"), body.amount},
                          {QStringLiteral("discount"), body.discount},
                          {QStringLiteral("employeeId"), idOrNull(body.employeeId)},
                          {QStringLiteral("paymentMethod"), body.paymentMethod.displayText()},
                          {QStringLiteral("note"), textOrNull(body.note)}};
    const Row row = co_await _createLocal(body.customerId, body.employeeId, columns);
    co_return Income::fromRow(row);
}

QCoro::Task<Income> IncomeRepository::_updateIncomeLocal(qint64 id, IncomeUpdate body) {
    Columns columns;
    if (body.incomeDate)
        columns.append({QStringLiteral("incomeDate"), *body.incomeDate});
    if (body.customerId)
        columns.append({QStringLiteral("customerId"), *body.customerId});
    if (body.amount)
        columns.append({QStringLiteral("amount"), *body.amount});
    if (body.discount)
        columns.append({QStringLiteral("discount"), *body.discount});
    columns.append({QStringLiteral("employeeId"), body.employeeId == 0 ? QVariant() : QVariant(body.employeeId)});
    if (body.paymentMethod)
        columns.append({QStringLiteral("paymentMethod"), body.paymentMethod->displayText()});
    if (body.note)
        columns.append({QStringLiteral("note"), *body.note});
    const Row row = co_await _updateLocal(id, body.customerId, body.employeeId, columns);
    co_return Income::fromRow(row);
}

QCoro::Task<> IncomeRepository::_deleteIncomeLocal(qint64 id) { co_await _deleteLocal(id); }

// ---- Server forms ----

QCoro::Task<PaginatedResponse<Income>> IncomeRepository::_getIncomesServer(int page, int pageSize, IncomeFilter filter) {
    QueryParams filters;
    if (filter.startDate)
        filters.append({QStringLiteral("start_date"), *filter.startDate});
    if (filter.endDate)
        filters.append({QStringLiteral("end_date"), *filter.endDate});
    if (filter.customerId)
        filters.append({QStringLiteral("customer_id"), QString::number(*filter.customerId)});
    co_return co_await _serverPage<Income>(kCollection, page, pageSize, kRead, filters);
}

QCoro::Task<Income> IncomeRepository::_createIncomeServer(IncomeCreate body) {
    const Json json = body.toJson();
    co_return co_await _createServer<Income>(json, kRead);
}

QCoro::Task<Income> IncomeRepository::_updateIncomeServer(qint64 id, IncomeUpdate body) {
    const Json json = body.toJson();
    co_return co_await _updateServer<Income>(id, json, kRead);
}

QCoro::Task<> IncomeRepository::_deleteIncomeServer(qint64 id) { co_await _deleteServer(id); }
