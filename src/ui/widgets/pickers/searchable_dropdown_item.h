#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One entry of a searchable drop-down: the value it stands for (a text or an integer id) and the
// label that is shown and searched.
struct SearchableDropdownItem {
    QVariant value;
    QString label;
};

using SearchableDropdownItems = QList<SearchableDropdownItem>;

// The items of records with an `id` and a `name` (parties): the id the value, the name the label.
template <typename Named>
SearchableDropdownItems dropdownItemsById(const QList<Named> &named) {
    SearchableDropdownItems items;
    items.reserve(named.size());
    for (const Named &one : named)
        items.append({one.id, one.name});
    return items;
}

// The first item whose value equals `value`, or -1. An absent (invalid) value matches nothing.
inline int indexOfDropdownValue(const SearchableDropdownItems &items, const QVariant &value) {
    if (!value.isValid())
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).value == value)
            return i;
    }
    return -1;
}
