/*
 * Keeps the products on show together with a map of supplier names and turns them into the texts a
 * card paints. A reset swaps rows, headings and names in one step; a read tries the roles handled
 * by sharedData first and comes to the switch only for the rest.
 */
#include "views/parties/product_list_model.h"

#include "utils/format_quantity.h"

ProductListModel::ProductListModel(QObject *parent) : EntityRowsModel(parent) {}

void ProductListModel::setRows(QList<Product> rows, QStringList headings, QHash<qint64, QString> supplierNames) {
    const qsizetype count = rows.size();
    resetRows(count, std::move(headings), [&] {
        // The new list is in `_rows` before releaseRows receives the old one, which std::exchange
        // hands over.
        releaseRows(std::exchange(_rows, std::move(rows)));
        _supplierNames = std::move(supplierNames);
    });
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const {
    // isValid rules out negative rows; the size check covers an index kept from a longer list.
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Product &p = _rows.at(index.row());
    if (std::optional<QVariant> shared = sharedData(p, role))
        return *shared;
    switch (role) {
    case DescriptionRole:
        return p.description.value_or(QString());
    case AvatarTextRole: {
        // The first code point in its own case, so a character outside the BMP stays whole.
        const qsizetype length = !p.name.isEmpty() && p.name.at(0).isHighSurrogate() && p.name.size() > 1 ? 2 : 1;
        // An empty name also gets length 1, and left(1) of it is "".
        return p.name.left(length);
    }
    case LetterHeadingRole:
        return heading(index.row());
    case StockLineRole:
        return QStringLiteral("库存: ") + formatQuantity(p.stock) + QStringLiteral(" ") + p.unit.displayText();
    case SupplierNameRole:
        // An id of 0 counts as no supplier and gives "", while an id such as 7 that the map lacks
        // gives "未知".
        if (!p.supplierId || *p.supplierId == 0)
            return QString();
        return _supplierNames.value(*p.supplierId, QStringLiteral("未知"));
    case TintRole:
    case HighlightOpRole:
        return highlightData(role, TintRole, p.id, p.createdAt, p.updatedAt);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProductListModel::roleNames() const {
    return {{IdRole, "id"},
            {UserIdRole, "userId"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {AvatarTextRole, "avatarText"},
            {LetterHeadingRole, "letterHeading"},
            {TintRole, "tint"},
            {HighlightOpRole, "highlightOp"},
            {StockLineRole, "stockLine"},
            {SupplierNameRole, "supplierName"}};
}
