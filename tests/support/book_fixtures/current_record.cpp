/*
 * Fetches one stored record by id through its repository and falls back to a record holding
 * nothing but that id. Income and remittances are searched for in a list, while parties and
 * products are asked for singly.
 */
#include "current_record.h"

#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"

namespace {

template <typename Record>
Record bareOf(qint64 id) {
    Record bare;
    bare.id = id;
    return bare;
}

} // namespace

// Looks through a single page of up to 10000 records; one beyond it would come back bare. An
// ApiError from the list is not caught here and reaches the caller, unlike in currentParty and
// currentProduct.
QCoro::Task<Income> currentIncome(qint64 id) {
    IncomeRepository repo;
    const PaginatedResponse<Income> page = co_await repo.getIncomes(1, 10000);
    for (const Income &item : page.items)
        if (item.id == id)
            co_return item;
    co_return bareOf<Income>(id);
}

QCoro::Task<Remittance> currentRemittance(qint64 id) {
    RemittanceRepository repo;
    const PaginatedResponse<Remittance> page = co_await repo.getRemittances(1, 10000);
    for (const Remittance &item : page.items)
        if (item.id == id)
            co_return item;
    co_return bareOf<Remittance>(id);
}

// Any collection other than "customers" or "suppliers" is read as employees. An ApiError leaves
// found empty, so a failed read and a missing record both give the bare party.
QCoro::Task<Party> currentParty(QString collection, qint64 id) {
    std::optional<Party> found;
    try {
        if (collection == QLatin1String("customers"))
            found = co_await CustomerRepository().getCustomer(id);
        else if (collection == QLatin1String("suppliers"))
            found = co_await SupplierRepository().getSupplier(id);
        else
            found = co_await EmployeeRepository().getEmployee(id);
    } catch (const ApiError &) {
    }
    co_return found ? *found : bareOf<Party>(id);
}

QCoro::Task<Product> currentProduct(qint64 id) {
    std::optional<Product> found;
    try {
        found = co_await ProductRepository().getProduct(id);
    } catch (const ApiError &) {
    }
    co_return found ? *found : bareOf<Product>(id);
}
