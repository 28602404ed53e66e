/*
 * Turns one statement row held as JSON into what a table cell shows, and picks the columns a table
 * has. A model asks cellData for one role at a time; it takes the text from displayText and the
 * colour from rowColour, and a row without a value for a column mostly shows "-". dayChips does
 * the like for the summary of a day, giving the coloured figures that StatementDelegate paints in
 * a day row. Nothing here keeps state, so the functions can be called in any order.
 */
#include "views/statements/statement_columns.h"

#include "styling/material_colors.h"
#include "widgets/plain_tool_tip.h"

#include <QFont>

namespace StatementView {

using namespace StatementRows;

// Starts from the section's full list, then adjusts it for the date and the party. For example,
// the payment section with a date for a party other than the customer gives date, type, amount,
// paymentMethod, employee, note. Callers should take a column's position from this list, since
// both adjustments shift it.
QList<StatementColumn> columns(Section section, bool withDate, Counterparty party) {
    using C = StatementColumn;
    QList<C> list;
    switch (section) {
    case Section::unified:
        list = {C::type, C::product, C::quantity, C::amount, C::discount, C::paymentMethod, C::employee, C::note};
        break;
    case Section::business:
        list = {C::type, C::product, C::quantity, C::amount, C::note};
        break;
    case Section::payment:
        list = {C::type, C::amount, C::discount, C::paymentMethod, C::employee, C::note};
        break;
    }
    if (withDate)
        list.prepend(C::date);
    if (party != Counterparty::customer)
        list.removeAll(C::discount);
    return list;
}

QString title(StatementColumn column) {
    switch (column) {
    case StatementColumn::date: return QStringLiteral("日期");
    case StatementColumn::type: return QStringLiteral("类型");
    case StatementColumn::product: return QStringLiteral("产品");
    case StatementColumn::quantity: return QStringLiteral("数量");
    case StatementColumn::amount: return QStringLiteral("金额");
    case StatementColumn::discount: return QStringLiteral("优惠");
    case StatementColumn::paymentMethod: return QStringLiteral("付款方式");
    case StatementColumn::employee: return QStringLiteral("经手人");
    case StatementColumn::note: return QStringLiteral("备注");
    }
    // Reached only by a value outside the enum. The switch has no default label, so compilers that
    // check enum switches can report a newly added column that has no title.
    return QString();
}

int width(StatementColumn column) {
    switch (column) {
    case StatementColumn::date: return 110;
    case StatementColumn::type: return 80;
    case StatementColumn::product: return 150;
    case StatementColumn::quantity: return 100;
    case StatementColumn::amount: return 120;
    case StatementColumn::discount: return 90;
    case StatementColumn::paymentMethod: return 100;
    case StatementColumn::employee: return 90;
    case StatementColumn::note: return 200;
    }
    return 100;
}

// The match is exact and case-sensitive; any other text, an empty one included, gives grey 600.
QColor rowColour(const Json &row) {
    const QString name = text(row, "color");
    if (name == QLatin1String("green"))
        return MaterialColors::green.primary();
    if (name == QLatin1String("orange"))
        return MaterialColors::orange.primary();
    if (name == QLatin1String("blue"))
        return MaterialColors::blue.primary();
    if (name == QLatin1String("red"))
        return MaterialColors::red.primary();
    if (name == QLatin1String("purple"))
        return MaterialColors::purple.primary();
    return MaterialColors::grey.shade(600);
}

namespace {

// Only an absent value becomes a dash; a value that is present but empty stays empty.
QString orDash(const std::optional<QString> &value) { return value ? *value : QStringLiteral("-"); }

QString displayText(const Json &row, StatementColumn column) {
    switch (column) {
    case StatementColumn::date:
        return formatDate(row.value("date", Json()));
    case StatementColumn::type:
        return text(row, "typeName");
    case StatementColumn::product:
        return orDash(optText(row, "productName"));
    case StatementColumn::quantity: {
        const auto quantity = row.find("quantity");
        // A missing key and a JSON null both show a dash. The end check has to come first, because
        // the iterator may not be read at the end.
        if (quantity == row.end() || quantity->is_null())
            return QStringLiteral("-");
        return formatNumber(*quantity) + u' ' + text(row, "unit");
    }
    case StatementColumn::amount:
        return formatRecordAmount(type(row), amount(row), true);
    case StatementColumn::discount: {
        const QString discountText = formatDiscountAmount(discount(row), true);
        return discountText.isEmpty() ? QStringLiteral("-") : discountText;
    }
    case StatementColumn::paymentMethod:
        return orDash(optText(row, "paymentMethod"));
    case StatementColumn::employee:
        return orDash(optText(row, "employeeName"));
    case StatementColumn::note: {
        const QString note = text(row, "note");
        return note.isEmpty() ? QStringLiteral("-") : note;
    }
    }
    return QString();
}

} // namespace

// Roles not handled here, and roles that don't apply to the column, return an invalid QVariant.
// StatementDelegate relies on that: it draws a chip wherever ChipColourRole is valid, so only the
// type column may answer it.
QVariant cellData(const Json &row, StatementColumn column, int role, bool small) {
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, column);
    case Qt::ToolTipRole:
        // These two columns repeat their text as a tool tip, because the delegate cuts long text
        // off with an ellipsis.
        return column == StatementColumn::note || column == StatementColumn::product
                   ? QVariant(plainToolTip(displayText(row, column)))
                   : QVariant();
    case ChipColourRole:
        return column == StatementColumn::type ? QVariant(rowColour(row)) : QVariant();
    case Qt::ForegroundRole:
        if (column == StatementColumn::amount || column == StatementColumn::type)
            return rowColour(row);
        // Tests the stored note, not the displayed text, which is "-" for an empty note. The dash
        // therefore stays dark and upright, while a real note is grey and italic.
        if (column == StatementColumn::note && !text(row, "note").isEmpty())
            return MaterialColors::grey.shade(600);
        return QColor(0x21, 0x21, 0x21);
    case Qt::FontRole: {
        QFont font;
        // Reaches the cells painted as plain text; StatementDelegate draws the type chip in a size
        // of its own.
        font.setPixelSize(small ? 12 : 13);
        if (column == StatementColumn::amount || column == StatementColumn::type)
            font.setBold(true);
        if (column == StatementColumn::note && !text(row, "note").isEmpty())
            font.setItalic(true);
        return font;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    case KindRole:
        return int(RowKind::record);
    default:
        return QVariant();
    }
}

// Amounts are signed by their effect on the balance: sales 500, returns 50 and receipts 200 appear
// as 500, -50 and -200. A kind is left out when its count is zero, not when its amount is.
QList<SummaryChip::Chip> dayChips(const DailySummary &day, Counterparty party) {
    const bool customer = party == Counterparty::customer;
    QList<SummaryChip::Chip> chips;
    if (day.salesCount > 0)
        chips.append({customer ? QStringLiteral("销售") : QStringLiteral("采购"), MaterialColors::green.primary(),
                      day.salesAmount});
    if (day.returnsCount > 0)
        chips.append({QStringLiteral("退货"), MaterialColors::orange.primary(), -day.returnsAmount});
    if (day.incomeCount > 0)
        chips.append({customer ? QStringLiteral("收款") : QStringLiteral("汇款"), MaterialColors::blue.primary(),
                      -day.incomeAmount});
    if (day.refundCount > 0)
        chips.append({QStringLiteral("退款"), MaterialColors::red.primary(), day.refundAmount});
    // Discounts are chosen by amount, as no count is read for them.
    if (MoneyUtils::isPositive(day.discountAmount))
        chips.append({QStringLiteral("优惠"), MaterialColors::purple.primary(), -day.discountAmount});
    // Green only below zero; a net of exactly zero is red. The net is taken from the summary, not
    // added up from the chips, and is appended unconditionally, so the list has at least one chip.
    const QColor net = MoneyUtils::isNegative(day.dailyNet) ? MaterialColors::green.primary() : MaterialColors::red.primary();
    chips.append({QStringLiteral("净额"), net, day.dailyNet});
    return chips;
}

// Only payment is told apart, so the unified section gets the business title, and in sectionColour
// the business green.
QString sectionTitle(Section section) {
    return section == Section::payment ? QStringLiteral("收付款记录") : QStringLiteral("业务记录");
}

QColor sectionColour(Section section) {
    return section == Section::payment ? MaterialColors::blue.shade(800) : MaterialColors::green.shade(800);
}

} // namespace StatementView
