#pragma once

// A current workspace of either storage type for the tests of sales, purchases and returns:
// products (with stock and version), customers and suppliers are put in place and read back
// past the repositories, in the local file or in the fake server's store.

#include "dual_mode_workspace.h"

#include <QHash>

#include <optional>

class StockWorkspace : public DualModeWorkspace {
public:
    explicit StockWorkspace(StorageMode mode) : DualModeWorkspace(mode) {}

    static QString modeName(StorageMode mode) { return mode == StorageMode::Local ? QStringLiteral("local") : QStringLiteral("server"); }

    // A product of the current workspace with version 1; a stock of none is stored as NULL.
    qint64 addProduct(const QString &name, std::optional<double> stock, const QString &unit = QStringLiteral("袋"));
    void removeProduct(const QString &name);
    // Sets the stock as a competing change would, raising the version.
    void setStock(const QString &name, std::optional<double> stock);
    // The stored stock (none for NULL or no product) and version.
    std::optional<double> stockOf(const QString &name) const;
    qint64 versionOf(const QString &name) const;

    qint64 addCustomer(const QString &name, std::optional<qint64> workspaceId = std::nullopt);
    qint64 addSupplier(const QString &name, std::optional<qint64> workspaceId = std::nullopt);

private:
    Json _product(const QString &name) const;

    QHash<QString, qint64> _products;
};

// The failure (an ApiError unless another type is named) a task ends with, or none when it
// succeeds.
template <typename Error = ApiError, typename T>
std::optional<Error> failureOf(QCoro::Task<T> &&task) {
    try {
        await(std::move(task));
    } catch (const Error &e) {
        return e;
    }
    return std::nullopt;
}

// The operation_logs rows of the local file, oldest first.
Rows auditRows();
