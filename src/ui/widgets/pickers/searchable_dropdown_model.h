#pragma once

#include "widgets/pickers/searchable_dropdown_item.h"

#include <QAbstractListModel>
#include <QColor>

// The rows of the search dialog: the items that pass the current search, in their given order.
// Rows whose value equals the selected value are marked (bold, primary colour, a check mark).
class SearchableDropdownModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IsSelectedRole = Qt::UserRole + 1, ValueRole, ItemIndexRole };

    SearchableDropdownModel(SearchableDropdownItems items, QVariant selectedValue, QColor primary,
                            QColor onSurface, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setSearchText(const QString &text);
    // The item shown at `row`.
    const SearchableDropdownItem &itemAt(int row) const { return _items.at(_filtered.at(row)); }

private:
    bool _isSelected(int itemIndex) const;

    SearchableDropdownItems _items;
    QVariant _selectedValue;
    QColor _primary;
    QColor _onSurface;
    QList<int> _filtered;
};
