/*
 * Serves a list of dealings entries to a view, one row per entry, and works out each text, colour
 * and icon when the view asks for its role. setEntries swaps the whole list under a model reset;
 * rowCount and data read that same list, so no derived value is kept that could go stale.
 */
#include "views/statements/dealings_list_model.h"

#include "views/statements/dealings_look.h"

#include <QColor>
#include <QIcon>

#include <cmath>

DealingsListModel::DealingsListModel(QObject *parent) : QAbstractListModel(parent) {}

void DealingsListModel::setEntries(Dealings::EntryList entries) {
    // The swap has to sit between the begin and end calls: attached views drop their old indexes
    // and read the row count again.
    beginResetModel();
    _entries = std::move(entries);
    endResetModel();
}

int DealingsListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant DealingsListModel::data(const QModelIndex &index, int role) const {
    // An index that is invalid, out of range or of another model gets an empty value, so the
    // lookup below has a row inside the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Dealings::Entry &entry = *_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TypeNameRole:
        return entry.typeName;
    case DateTextRole:
        return Dealings::formatDate(entry.date);
    case AmountTextRole:
        // The sign is dropped: an amount of -50 reads "¥50.00".
        return QStringLiteral("¥") + Dealings::formatAmount(std::fabs(entry.amount));
    case DiscountTextRole:
        return Dealings::showsDiscount(entry) ? QStringLiteral("折扣 ¥") + Dealings::formatAmount(entry.discount)
                                              : QString();
    case DetailRowsRole: {
        QStringList rows;
        for (const Dealings::DetailRow &row : Dealings::detailRows(entry))
            rows << row.label + QLatin1Char('\t') + row.value;
        return rows;
    }
    case ColourRole:
        return DealingsLook::colour(entry.tone);
    case IconRole:
        return DealingsLook::icon(entry.icon, DealingsLook::colour(entry.tone), 24);
    default:
        return {};
    }
}
