#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The search of a drop-down list: the query is the search text in lower case with leading and
// trailing blanks removed; an empty query keeps every label, any other keeps the labels that
// contain it (in lower case) as a plain substring. Returns the kept indices in their order.
QList<int> filterDropdownLabels(const QStringList &labels, const QString &searchText);
