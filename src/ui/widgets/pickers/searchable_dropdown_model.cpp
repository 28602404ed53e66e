/*
 * Serves a search list from items that stay fixed, by way of a list of item indexes that each
 * search rebuilds. A row number is looked up in `_filtered` to reach its item, so a row can tell
 * both its value and its place in the full list.
 */
#include "widgets/pickers/searchable_dropdown_model.h"

#include "widgets/plain_tool_tip.h"

#include "utils/dropdown_filter.h"

#include <QFont>

SearchableDropdownModel::SearchableDropdownModel(SearchableDropdownItems items, QVariant selectedValue,
                                                 QColor primary, QColor onSurface, QObject *parent)
    : QAbstractListModel(parent), _items(std::move(items)), _selectedValue(std::move(selectedValue)),
      _primary(primary), _onSurface(onSurface) {
    // Fills `_filtered` at once; until then the model has no rows.
    setSearchText(QString());
}

int SearchableDropdownModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_filtered.size());
}

bool SearchableDropdownModel::_isSelected(int itemIndex) const {
    // With nothing chosen no row is marked, not even one whose own value is invalid.
    return _selectedValue.isValid() && _items.at(itemIndex).value == _selectedValue;
}

QVariant SearchableDropdownModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // With `_filtered` holding 0, 4 and 7, row 1 is item 4.
    const int itemIndex = _filtered.at(index.row());
    const bool selected = _isSelected(itemIndex);
    switch (role) {
    case Qt::DisplayRole:
        return _items.at(itemIndex).label;
    case Qt::ToolTipRole:
        return plainToolTip(_items.at(itemIndex).label);
    case Qt::FontRole: {
        QFont font;
        font.setPixelSize(16);
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        return font;
    }
    case Qt::ForegroundRole:
        return selected ? _primary : _onSurface;
    case IsSelectedRole:
        return selected;
    case ValueRole:
        return _items.at(itemIndex).value;
    case ItemIndexRole:
        return itemIndex;
    default:
        return {};
    }
}

void SearchableDropdownModel::setSearchText(const QString &text) {
    QStringList labels;
    labels.reserve(_items.size());
    for (const auto &item : _items)
        labels.append(item.label);
    // `labels` has one entry per item in the same order, so the indexes found in it fit `_items`.
    // The reset makes views drop what they know of the old rows.
    beginResetModel();
    _filtered = filterDropdownLabels(labels, text);
    endResetModel();
}
