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
