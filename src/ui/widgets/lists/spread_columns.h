#pragma once

#include <QList>

class QHeaderView;

// Gives a table's columns `widths` where the table is narrower than their sum (it then scrolls
// sideways), and spreads them in those proportions over the whole width where it is wider, so a
// table on a wide window fills it instead of leaving its columns in the first third. It follows
// every resize of the header; a later call replaces the widths.
void spreadColumns(QHeaderView *header, const QList<int> &widths);
