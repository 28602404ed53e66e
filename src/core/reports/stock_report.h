#pragma once

// The stock report's list: every product with its supplier's name, narrowed to one supplier
// (or to the products without one) and by a search text in the name or the description. The
// lower-cased texts are kept from the load, so each keystroke is one pass over the products.

#include "models/records/party.h"
#include "models/records/product.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace StockReport {

// The supplier filter's value for the products without supplier (an absent id or 0).
inline constexpr qint64 kUnassigned = -1;

// The products of one load with what the filter compares.
class Index {
public:
    Index() = default;
    Index(QList<Product> products, const QList<Supplier> &suppliers);

    const QList<Product> &products() const { return _products; }
    // "未分配" for no supplier id, the first loaded supplier's name with that id, else "未知".
    QString supplierName(const std::optional<qint64> &supplierId) const;
    // The positions of the products that pass the supplier test (while `supplier` is set) and
    // the text test (while the trimmed, lower-cased `search` is not empty), in their order.
    QList<int> filter(const QString &search, const std::optional<qint64> &supplier) const;

private:
    QList<Product> _products;
    QList<QString> _lowerName;
    QList<QString> _lowerDescription;
    QHash<qint64, QString> _supplierNames;
};

// Whether a search text or a supplier filter narrows the list.
bool isFiltering(const QString &search, const std::optional<qint64> &supplier);

} // namespace StockReport
