#include "repositories/remittance_repository.h"

namespace {
const QString kCollection = QStringLiteral("remittance");
const QString kListFailed = QStringLiteral("获取汇款记录列表失败");
const QString kCreateFailed = QStringLiteral("创建汇款记录失败");
const QString kUpdateFailed = QStringLiteral("更新汇款记录失败");
const QString kDeleteFailed = QStringLiteral("删除汇款记录失败");

const FromJson<Remittance> kRead = &Remittance::fromJson;

Json logData(const Row &row) {
    Json data = Remittance::fromRow(row).toJson();
    data.erase("created_at");
    return data;
}

// Supplier 0 stands for none in the bodies of this kind.
QVariant supplierValue(std::optional<qint64> supplierId) {
    return supplierId && *supplierId != 0 ? QVariant(*supplierId) : QVariant();
}
} // namespace

RemittanceRepository::RemittanceRepository()
    : MoneyRecordRepository(Kind{kCollection, QStringLiteral("remittanceDate"), QStringLiteral("supplierId"),
                                 QStringLiteral("suppliers"), QStringLiteral("供应商"), QStringLiteral("未知供应商"),
                                 QStringLiteral("汇款记录"), QStringLiteral("汇款"), EntityType::remittance, true, &logData}) {}

// ---- Dispatch ----

QCoro::Task<PaginatedResponse<Remittance>> RemittanceRepository::getRemittances(int page, int pageSize) {
    const bool local = co_await _isLocal();
    auto task = local ? _getRemittancesLocal(page, pageSize) : _getRemittancesServer(page, pageSize);
    co_return co_await withFailureText(std::move(task), kListFailed);
}

QCoro::Task<Remittance> RemittanceRepository::createRemittance(RemittanceCreate body) {
    const bool local = co_await _isLocal();
    auto task = local ? _createRemittanceLocal(body) : _createRemittanceServer(body);
    co_return co_await withFailureText(std::move(task), kCreateFailed);
}

QCoro::Task<Remittance> RemittanceRepository::updateRemittance(qint64 id, RemittanceUpdate body) {
    const bool local = co_await _isLocal();
    auto task = local ? _updateRemittanceLocal(id, body) : _updateRemittanceServer(id, body);
    co_return co_await withFailureText(std::move(task), kUpdateFailed);
}

QCoro::Task<> RemittanceRepository::deleteRemittance(qint64 id) {
    const bool local = co_await _isLocal();
    auto task = local ? _deleteRemittanceLocal(id) : _deleteRemittanceServer(id);
    co_await withFailureText(std::move(task), kDeleteFailed);
}

// ---- Local forms ----

QCoro::Task<PaginatedResponse<Remittance>> RemittanceRepository::_getRemittancesLocal(int page, int pageSize) {
    const std::function<Remittance(const Row &)> read = &Remittance::fromRow;
    const QString noFilter;
    const QVariantList noArgs;
    co_return co_await _listLocal<Remittance>(page, pageSize, read, noFilter, noArgs);
}

QCoro::Task<Remittance> RemittanceRepository::_createRemittanceLocal(RemittanceCreate body) {
    const Columns columns{{QStringLiteral("remittanceDate"), body.remittanceDate},
                          {QStringLiteral("supplierId"), supplierValue(body.supplierId)},
                          {QStringLiteral("amount"), body.amount},
                          {QStringLiteral("employeeId"), idOrNull(body.employeeId)},
                          {QStringLiteral("paymentMethod"), body.paymentMethod.displayText()},
                          {QStringLiteral("note"), textOrNull(body.note)}};
    const Row row = co_await _createLocal(body.supplierId, body.employeeId, columns);
    co_return Remittance::fromRow(row);
}

QCoro::Task<Remittance> RemittanceRepository::_updateRemittanceLocal(qint64 id, RemittanceUpdate body) {
    Columns columns;
    if (body.remittanceDate)
        columns.append({QStringLiteral("remittanceDate"), *body.remittanceDate});
    if (body.supplierId)
        columns.append({QStringLiteral("supplierId"), supplierValue(body.supplierId)});
    if (body.amount)
        columns.append({QStringLiteral("amount"), *body.amount});
    columns.append({QStringLiteral("employeeId"), body.employeeId == 0 ? QVariant() : QVariant(body.employeeId)});
    if (body.paymentMethod)
        columns.append({QStringLiteral("paymentMethod"), body.paymentMethod->displayText()});
    if (body.note)
        columns.append({QStringLiteral("note"), *body.note});
    const Row row = co_await _updateLocal(id, body.supplierId, body.employeeId, columns);
    co_return Remittance::fromRow(row);
}

QCoro::Task<> RemittanceRepository::_deleteRemittanceLocal(qint64 id) { co_await _deleteLocal(id); }

// ---- Server forms ----

QCoro::Task<PaginatedResponse<Remittance>> RemittanceRepository::_getRemittancesServer(int page, int pageSize) {
    const QueryParams noFilters;
    co_return co_await _serverPage<Remittance>(kCollection, page, pageSize, kRead, noFilters);
}

QCoro::Task<Remittance> RemittanceRepository::_createRemittanceServer(RemittanceCreate body) {
    const Json json = body.toJson();
    co_return co_await _createServer<Remittance>(json, kRead);
}

QCoro::Task<Remittance> RemittanceRepository::_updateRemittanceServer(qint64 id, RemittanceUpdate body) {
    const Json json = body.toJson();
    co_return co_await _updateServer<Remittance>(id, json, kRead);
}

QCoro::Task<> RemittanceRepository::_deleteRemittanceServer(qint64 id) { co_await _deleteServer(id); }
