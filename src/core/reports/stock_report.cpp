/*
 * Prepares one load of products for repeated filtering and answers each filter with positions, not
 * copies. The lower-cased name and description lists are filled in product order, so one index
 * reads all three lists, and the positions returned are valid for products() of the same Index.
 */
#include "reports/stock_report.h"

namespace StockReport {

Index::Index(QList<Product> products, const QList<Supplier> &suppliers) : _products(std::move(products)) {
    _lowerName.reserve(_products.size());
    _lowerDescription.reserve(_products.size());
    // Reads the member, since the parameter has already been moved from.
    for (const Product &p : _products) {
        _lowerName.append(p.name.toLower());
        _lowerDescription.append(p.description.value_or(QString()).toLower());
    }
    // The first supplier of an id names it.
    for (const Supplier &s : suppliers)
        if (!_supplierNames.contains(s.id))
            _supplierNames.insert(s.id, s.name);
}

QString Index::supplierName(const std::optional<qint64> &supplierId) const {
    if (!supplierId)
        return QStringLiteral("未分配");
    return _supplierNames.value(*supplierId, QStringLiteral("未知"));
}

QList<int> Index::filter(const QString &search, const std::optional<qint64> &supplier) const {
    const QString text = search.trimmed().toLower();
    QList<int> out;
    for (int i = 0; i < _products.size(); ++i) {
        if (supplier) {
            const std::optional<qint64> &id = _products[i].supplierId;
            // With the filter at -1 a product with no id or id 0 passes; with 7 only id 7 does.
            const bool passes = *supplier == kUnassigned ? (!id || *id == 0) : (id && *id == *supplier);
            if (!passes)
                continue;
        }
        if (!text.isEmpty() && !_lowerName[i].contains(text) && !_lowerDescription[i].contains(text))
            continue;
        out.append(i);
    }
    return out;
}

bool isFiltering(const QString &search, const std::optional<qint64> &supplier) {
    return !search.trimmed().isEmpty() || supplier.has_value();
}

} // namespace StockReport
