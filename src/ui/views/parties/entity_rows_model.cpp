/*
 * Gives list models their row count and a change highlight, whose operation decides a row's tint.
 * A new highlight leaves the rows in place and only announces changed data.
 */
#include "views/parties/entity_rows_model.h"

#include "styling/material_colors.h"

void EntityRowsModel::setHighlight(HighlightInfo highlight) {
    _highlight = std::move(highlight);
    // An empty list has no last row: int(_count) - 1 would be -1 and give an invalid index.
    if (_count > 0)
        emit dataChanged(index(0), index(int(_count) - 1), highlightRoles());
}

int EntityRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_count); }

QColor EntityRowsModel::tintOf(const std::optional<QString> &op) {
    if (op == QLatin1String("CREATE"))
        return MaterialColors::green.shade(50);
    if (op == QLatin1String("UPDATE"))
        return MaterialColors::blue.shade(50);
    return QColor();
}

QVariant EntityRowsModel::highlightData(int role, int tintRole, qint64 id, const std::optional<QString> &createdAt,
                                        const std::optional<QString> &updatedAt) const {
    const std::optional<QString> op = _highlight.getHighlightOp(id, createdAt, updatedAt);
    if (role == tintRole)
        return tintOf(op);
    return op.value_or(QString());
}
