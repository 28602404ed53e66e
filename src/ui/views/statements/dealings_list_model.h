#pragma once

// The shown dealings entries as a list model: one row per entry, its texts in roles, painted
// as cards by DealingsCardDelegate. The entries are shared with the screen's own lists.

#include "books/statements/dealings.h"

#include <QAbstractListModel>

class DealingsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TypeNameRole = Qt::UserRole + 1, // "销售", "退款", ...
        DateTextRole,                    // the date as shown ("2024-03-05", "" or the raw text)
        AmountTextRole,                  // "¥" and the amount's magnitude: "¥50.00"
        DiscountTextRole,                // "折扣 ¥20.00", or "" when the card shows no label
        DetailRowsRole,                  // QStringList of "label\tvalue", in order
        ColourRole,                      // QColor of the kind
        IconRole,                        // QIcon of the kind
    };

    explicit DealingsListModel(QObject *parent = nullptr);

    void setEntries(Dealings::EntryList entries);
    const Dealings::EntryList &entries() const { return _entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Dealings::EntryList _entries;
};
