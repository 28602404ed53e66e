#pragma once

// What the customer sales records and the supplier purchase records screens draw alike: the
// product drop-down, the nine figures of the summary strip, and the cells of a record row and
// of the "总计" row of their tables.

#include "models/product.h"
#include "utils/party_records.h"
#include "widgets/summary_strip.h"

#include <QList>
#include <QVariant>

class QComboBox;
class QWidget;

namespace PartyRecordsView {

enum Column { dateColumn, typeColumn, productColumn, quantityColumn, unitColumn, amountColumn, noteColumn };
QStringList columnTitles();
const QList<int> &columnWidths();
constexpr int rowHeight = 34;

// The product drop-down ("选择产品", menu corner radius of the dropdowns); `onChoice` gets the
// chosen name.
QComboBox *buildProductBox(QWidget *parent, std::function<void(const QString &)> onChoice);
// "所有产品", then each loaded product name once, in loaded order; the choice stays shown even
// when no loaded product bears it any more.
void showProducts(QComboBox *box, const QList<Product> &products, const QString &selected);

// The nine figures of the strip, labelled by the kinds.
QList<SummaryStrip::Item> summaryItems(const PartyRecords::Summary &s, const PartyRecords::RecordKinds &kinds);

// A record row's cell and the total row's cell, by role.
QVariant recordCell(const PartyRecords::RecordRow &row, int column, int role, const PartyRecords::RecordKinds &kinds);
QVariant totalCell(const PartyRecords::Summary &s, const QString &unit, int column, int role);

} // namespace PartyRecordsView
