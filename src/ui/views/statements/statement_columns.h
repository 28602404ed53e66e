#pragma once

// The columns and cells of the statement tables, the same in every layout: which columns a
// layout shows, their titles and widths, and each cell's text, colour, font and chip colour as
// model roles, so delegates paint them and no cell is a widget.

#include "books/statements/statement_rows.h"
#include "utils/json_utils.h"
#include "widgets/lists/summary_chip.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

enum class StatementColumn { date, type, product, quantity, amount, discount, paymentMethod, employee, note };

namespace StatementView {

enum Role {
    KindRole = Qt::UserRole + 1, // RowKind
    ChipColourRole,              // a cell drawn as a tinted chip (type, "小计") in this colour
    DayCountRole,                // a day row: its number of rows
    DayChipsRole,                // a day row: QVariant of QList<SummaryChip::Chip>
    SectionRole,                 // a heading or title row: Section
};

enum class RowKind { record, subtotal, day, heading, titles };
// All rows in one table, or the business (goods) and payment (money) tables.
enum class Section { unified, business, payment };

using StatementRows::Counterparty;

// The columns of a table of the section, with or without the date (the day groups have none);
// only the customer's statement has the discount column.
QList<StatementColumn> columns(Section section, bool withDate, Counterparty party = Counterparty::customer);
QString title(StatementColumn column);
int width(StatementColumn column);
// The row's colour: its "color" key as a Material colour.
QColor rowColour(const Json &row);
// A record cell's data for `role` (display text, colour, font, chip colour); `small` sets the
// slightly smaller type of the day groups.
QVariant cellData(const Json &row, StatementColumn column, int role, bool small);
// The day chips: sales, returns, receipts, refunds and discounts when present, and the net
// (for a supplier: purchases, returns, remittances, refunds and the net).
QList<SummaryChip::Chip> dayChips(const StatementRows::DailySummary &day, Counterparty party = Counterparty::customer);
// The section's name and colour ("业务记录" green 800, "收付款记录" blue 800).
QString sectionTitle(Section section);
QColor sectionColour(Section section);

} // namespace StatementView

Q_DECLARE_METATYPE(QList<SummaryChip::Chip>)
