/*
 * Presents one of four record reports, chosen by its kind, as table cells, summary figures and CSV
 * text. The constructor takes over the loaded data and indexes units and party names; the other
 * methods only read them. Records stay JSON objects, so the kind selects the keys under which
 * date, party and total are read. Table cells and CSV fields are built separately and differ in
 * their money signs, so a change to one does not reach the other. Totals arrive with the data and
 * are not summed here, so they must belong to the same records.
 */
#include "reports/record_report_table.h"

#include "books/statements/statement_rows.h"
#include "export/csv_writer.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"


#include <cmath>

namespace {

// A lasting null that member() can return by reference when there is nothing to find; a local one
// would dangle.
const Json kNullValue;

// Reads a key without throwing: a value that is not an object, or one without the key, gives null.
// The reference points into the object, so it must not outlive it.
const Json &member(const Json &object, const char *key) {
    if (!object.is_object())
        return kNullValue;
    const auto it = object.find(key);
    return it == object.end() ? kNullValue : *it;
}

// Null becomes an empty text. A string is taken by its content, because its JSON form would carry
// quotation marks.
QString valueText(const Json &value) {
    if (value.is_null())
        return {};
    return value.is_string() ? JsonUtils::toQString(value.get<std::string>()) : JsonUtils::textForm(value);
}

std::optional<qint64> idOf(const Json &value) { return JsonUtils::integerValue<qint64>(value); }

QString magnitude(double value) { return formatQuantity(std::abs(value)); }

// "+" for 0 and above, else "-", then the magnitude.
QString signedQuantity(double value) { return (value >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + magnitude(value); }

// Fields joined by ",", each quoted only when it must be, and the line end.
QString csvLine(const QStringList &fields) {
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << CsvWriter::quoteField(field);
    return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// Every type text other than this exact one, a missing type included, is handled as a return by
// the callers.
bool isSale(const Json &record) { return valueText(member(record, "type")) == QStringLiteral("销售"); }

} // namespace

// The loops read _data, not the parameter, which has already been moved from. For a repeated
// product name or party id the first entry wins; a party without a usable id is left out, as no
// record could refer to it.
RecordReportTable::RecordReportTable(Kind kind, ReportTableData data) : _kind(kind), _data(std::move(data)) {
    for (const Json &product : _data.products) {
        const QString name = valueText(member(product, "name"));
        if (!_units.contains(name))
            _units.insert(name, valueText(member(product, "unit")));
    }
    for (const Json &party : _data.parties)
        if (const std::optional<qint64> id = idOf(member(party, "id")); id && !_partyNames.contains(*id))
            _partyNames.insert(*id, valueText(member(party, "name")));
}

// The report's name, shared by the table title, the first CSV line and the export's base name, so
// a change here shows in all three.
QString RecordReportTable::_noun() const {
    switch (_kind) {
    case Kind::sales: return QStringLiteral("销售统计");
    case Kind::returns: return QStringLiteral("退货统计");
    case Kind::purchases: return QStringLiteral("采购统计");
    case Kind::totalSales: return QStringLiteral("销售汇总");
    }
    return {};
}

QString RecordReportTable::title() const { return _noun() + QStringLiteral("表格"); }

QString RecordReportTable::emptyText() const {
    switch (_kind) {
    case Kind::sales: return QStringLiteral("暂无销售数据");
    case Kind::returns: return QStringLiteral("暂无退货数据");
    case Kind::purchases: return QStringLiteral("暂无采购数据");
    case Kind::totalSales: return QStringLiteral("暂无交易数据");
    }
    return {};
}

QString RecordReportTable::_partyLabel() const {
    return _kind == Kind::purchases ? QStringLiteral("供应商") : QStringLiteral("客户");
}
QString RecordReportTable::_unknownParty() const { return QStringLiteral("未知") + _partyLabel(); }

// The key must match the JSON of the records for the kind; a wrong one raises no error, since
// member() answers null and the date shows empty.
const char *RecordReportTable::_dateKey() const {
    switch (_kind) {
    case Kind::sales: return "saleDate";
    case Kind::returns: return "returnDate";
    case Kind::purchases: return "purchaseDate";
    case Kind::totalSales: return "date";
    }
    return "date";
}
// The combined sales report names customers, as do sales and returns; only purchases look up
// suppliers.
const char *RecordReportTable::_partyKey() const { return _kind == Kind::purchases ? "supplierId" : "customerId"; }
const char *RecordReportTable::_totalKey() const {
    switch (_kind) {
    case Kind::sales: return "totalSalePrice";
    case Kind::returns: return "totalReturnPrice";
    case Kind::purchases: return "totalPurchasePrice";
    case Kind::totalSales: return "totalPrice";
    }
    return "totalPrice";
}

// The order here is tied to the numbering in cell(): purchases and total sales have eight columns,
// the others seven, lacking the type column. A column added or moved here needs the same change
// there.
QStringList RecordReportTable::columns() const {
    const QString party = _partyLabel();
    switch (_kind) {
    case Kind::sales:
        return {"日期", "产品", "数量", "单位", party, "总售价", "备注"};
    case Kind::returns:
        return {"日期", "产品", "数量", "单位", party, "总退款", "备注"};
    case Kind::purchases:
    case Kind::totalSales:
        return {"日期", "类型", "产品", "数量", "单位", party, "金额", "备注"};
    }
    return {};
}

// An unknown product gives an empty unit, unlike RecordReport::Lookups, which falls back to a
// default unit.
QString RecordReportTable::_unitOf(const Json &record) const {
    return _units.value(valueText(member(record, "productName")));
}

// A record without an id and one whose id matches no party end alike, with the "unknown" text for
// the kind.
QString RecordReportTable::_partyOf(const Json &record) const {
    const std::optional<qint64> id = idOf(member(record, _partyKey()));
    if (id) {
        const auto it = _partyNames.constFind(*id);
        if (it != _partyNames.constEnd())
            return *it;
    }
    return _unknownParty();
}

// Keeps a missing total apart from a stored 0, because a purchase without a total takes its cash
// direction from its quantity.
std::optional<double> RecordReportTable::_total(const Json &record) const {
    const Json &total = member(record, _totalKey());
    if (total.is_null())
        return std::nullopt;
    return StatementRows::numberValue(total);
}

// Maps the visible column to one common numbering, then picks text, tone and further display flags
// by kind. The row must be a valid index into the records.
RecordReportTable::Cell RecordReportTable::cell(int row, int column) const {
    const Json &record = _data.records.at(row);
    const double quantity = StatementRows::numberValue(member(record, "quantity"));
    const std::optional<double> total = _total(record);
    // For sales and returns, column 0 stays the date, 1 becomes 2 (product) and 6 becomes 7
    // (note), so case 1 is reached only by the kinds with a type column.
    const bool twoKinds = _kind == Kind::purchases || _kind == Kind::totalSales;
    // The columns after the kind badge sit one place further right.
    const int c = twoKinds || column == 0 ? column : column + 1;
    switch (c) {
    case 0:
        return {valueText(member(record, _dateKey()))};
    case 1:
        // Purchase records are classed by the sign of their quantity, with 0 counted as a
        // purchase; total sales read the stored type instead.
        if (_kind == Kind::purchases)
            return quantity >= 0 ? Cell{QStringLiteral("采购"), Tone::green, false, true}
                                 : Cell{QStringLiteral("退货"), Tone::red, false, true};
        return {valueText(member(record, "type")), isSale(record) ? Tone::green : Tone::red, false, true};
    case 2:
        return {valueText(member(record, "productName"))};
    case 3:
        switch (_kind) {
        case Kind::sales: return {formatNumber(member(record, "quantity")), Tone::blue, true};
        case Kind::returns: return {formatNumber(member(record, "quantity")), Tone::red, true};
        case Kind::purchases:
            // Only a minus is written: 5 shows as "5" and -2 as "-2", without the plus that the
            // summary puts before a positive net quantity.
            return {quantity < 0 ? QStringLiteral("-") + magnitude(quantity) : formatQuantity(quantity),
                    quantity >= 0 ? Tone::green : Tone::red, true};
        case Kind::totalSales:
            // Signs follow the stock: a sale of 5 shows "-5" because goods leave, and a return of
            // 2 shows "+2" because they come back.
            if (isSale(record))
                return {formatSignedQuantity(quantity, true), Tone::green, true};
            return {signedQuantity(quantity), Tone::red, true};
        }
        break;
    case 4:
        return {_unitOf(record)};
    case 5:
        return {_partyOf(record)};
    case 6:
        switch (_kind) {
        case Kind::sales: return {MoneyUtils::formatMoneyValue(total), Tone::blue, true};
        case Kind::returns: return {MoneyUtils::formatMoneyValue(total), Tone::red, true};
        case Kind::purchases: {
            // Cash moving out: a purchase pays, a return to the supplier brings money back. A
            // record without a total shows 0.00 on the side of its kind.
            const bool paid = total ? MoneyUtils::isNegative(-*total) : quantity >= 0;
            // With a total of 100, -100 is negative, so the cell reads as money paid out. A total
            // of -40 gives "+¥40.00"; the absolute value is needed there because the prefix
            // already states the direction.
            if (paid)
                return {MoneyUtils::formatWithPrefix(QStringLiteral("-¥"), total), Tone::green, true};
            return {QStringLiteral("+¥") + MoneyUtils::formatMoneyValue(std::abs(total.value_or(0))), Tone::red, true};
        }
        case Kind::totalSales:
            // Money runs against the quantity sign of the same row: a sale takes stock out and
            // brings cash in, so its amount gets the plus.
            if (isSale(record))
                return {QStringLiteral("+¥") + MoneyUtils::formatMoneyValue(total), Tone::green, true};
            return {MoneyUtils::formatWithPrefix(QStringLiteral("-¥"), total), Tone::red, true};
        }
        break;
    case 7:
        return {valueText(member(record, "note"))};
    }
    return {};
}

// The count comes from the rows, while quantity and amount are the totals handed over with the
// data.
QList<RecordReportTable::Figure> RecordReportTable::summary() const {
    const double q = _data.totalQuantity;
    const double a = _data.totalAmount;
    const Figure count{QStringLiteral("记录数"), QString::number(rowCount())};
    switch (_kind) {
    case Kind::sales:
        return {count, {QStringLiteral("总数量"), formatQuantity(q)},
                {QStringLiteral("总售价"), QStringLiteral("¥") + MoneyUtils::formatMoneyValue(a), Tone::blue}};
    case Kind::returns:
        return {count, {QStringLiteral("总数量"), formatQuantity(q)},
                {QStringLiteral("总退款"), QStringLiteral("¥") + MoneyUtils::formatMoneyValue(a), Tone::red}};
    case Kind::purchases: {
        // Same test as in the purchase cells: a total above zero after rounding is money paid out.
        // That branch needs no absolute value, since the amount is positive there.
        const bool paid = MoneyUtils::isNegative(-a);
        return {count,
                {QStringLiteral("净数量"), signedQuantity(q), q >= 0 ? Tone::green : Tone::red},
                paid ? Figure{QStringLiteral("总采购额"), QStringLiteral("-¥") + MoneyUtils::formatMoneyValue(a), Tone::green}
                     : Figure{QStringLiteral("总采购额"), QStringLiteral("+¥") + MoneyUtils::formatMoneyValue(std::abs(a)),
                              Tone::red}};
    }
    case Kind::totalSales: {
        const bool negative = MoneyUtils::isNegative(a);
        // The quantity tones look reversed but match the rows: zero or a plus is red like returned
        // goods, a minus is green like sold goods. The amount beside it is red when negative.
        return {count,
                {QStringLiteral("净销量"), signedQuantity(q), q >= 0 ? Tone::red : Tone::green},
                {QStringLiteral("净销售额"), StatementRows::signedMoney(a, true), negative ? Tone::red : Tone::green}};
    }
    }
    return {};
}

// The fields must stay in the order of the header line that csvText() writes for the same kind.
QStringList RecordReportTable::_csvFields(const Json &record) const {
    const double quantity = StatementRows::numberValue(member(record, "quantity"));
    const std::optional<double> total = _total(record);
    const QString date = valueText(member(record, _dateKey()));
    const QString product = valueText(member(record, "productName"));
    const QString note = valueText(member(record, "note"));
    switch (_kind) {
    case Kind::sales:
    case Kind::returns:
        return {date, product, formatNumber(member(record, "quantity")), _unitOf(record), _partyOf(record),
                MoneyUtils::formatMoneyValue(total), note};
    case Kind::purchases:
        // The amount carries no cash prefix here: a purchase of 100 that the table shows as
        // "-¥100.00" is exported as "100.00".
        return {date,
                quantity >= 0 ? QStringLiteral("采购") : QStringLiteral("退货"),
                product,
                quantity < 0 ? QStringLiteral("-") + magnitude(quantity) : formatQuantity(quantity),
                _unitOf(record),
                _partyOf(record),
                MoneyUtils::formatMoneyValue(total),
                note};
    case Kind::totalSales: {
        const bool sale = isSale(record);
        // Quantities are signed as in the table, but money drops the currency sign: a sale's
        // amount goes out without a plus, and a return's gets a "-" prefix.
        return {date,
                valueText(member(record, "type")),
                product,
                sale ? formatSignedQuantity(quantity, true) : signedQuantity(quantity),
                _unitOf(record),
                _partyOf(record),
                sale ? MoneyUtils::formatMoneyValue(total) : MoneyUtils::formatWithPrefix(QStringLiteral("-"), total),
                note};
    }
    }
    return {};
}

// Dereferences the selected id without a check, so callers must first make sure a party is
// selected, as csvText() and baseName() do. It searches the typed party list, not the names
// indexed from JSON.
QString RecordReportTable::_filterPartyName() const {
    for (const Party &party : _data.partyModels)
        if (party.id == *_data.selectedPartyId)
            return party.name;
    return _unknownParty();
}

// Writes title, export time, the filters in use, an empty line, header, rows, another empty line
// and the totals. Lines with variable text go through csvLine(), so a comma in a product name
// cannot split a field.
QString RecordReportTable::csvText(const std::optional<QString> &username, const Clock &clock) const {
    QString text;
    text += csvLine({_noun() + QStringLiteral(" - 用户: ") + username.value_or(QStringLiteral("未知用户"))});
    text += csvLine({QStringLiteral("导出时间: ") + TimeText::audit(clock())});
    if (_data.selectedProduct)
        text += csvLine({QStringLiteral("筛选产品: ") + *_data.selectedProduct});
    if (_data.selectedPartyId)
        text += csvLine({QStringLiteral("筛选") + _partyLabel() + QStringLiteral(": ") + _filterPartyName()});
    // One bound is enough for the line; the open side is spelled out, as in "2024-05-01 至 无限制".
    if (_data.startDate || _data.endDate) {
        const auto day = [](const std::optional<QDate> &d) { return d ? formatDate(*d) : QStringLiteral("无限制"); };
        text += csvLine({QStringLiteral("日期范围: ") + day(_data.startDate) + QStringLiteral(" 至 ") + day(_data.endDate)});
    }
    text += QLatin1Char('\n');
    const QString partyHeading = _partyLabel();
    // The amount headings for purchases and total sales differ from those in columns(), so the
    // header is spelled out here instead of reusing that list.
    switch (_kind) {
    case Kind::sales:
        text += csvLine({"日期", "产品", "数量", "单位", partyHeading, "总售价", "备注"});
        break;
    case Kind::returns:
        text += csvLine({"日期", "产品", "数量", "单位", partyHeading, "总退款", "备注"});
        break;
    case Kind::purchases:
        text += csvLine({"日期", "类型", "产品", "数量", "单位", partyHeading, "总进价", "备注"});
        break;
    case Kind::totalSales:
        text += csvLine({"日期", "类型", "产品", "数量", "单位", partyHeading, "总金额", "备注"});
        break;
    }
    for (const Json &record : _data.records)
        text += csvLine(_csvFields(record));
    text += QLatin1Char('\n');
    // The purchase export closes its seven blank columns, the others five.
    const int blanks = _kind == Kind::purchases ? 6 : 5;
    text += QStringLiteral("总计") + QString(blanks, QLatin1Char(',')) + QLatin1Char('\n');
    text += csvLine({QStringLiteral("记录数"), QString::number(rowCount())});
    const QString quantityLabel = _kind == Kind::purchases  ? QStringLiteral("净数量")
                                  : _kind == Kind::totalSales ? QStringLiteral("净销量")
                                                              : QStringLiteral("总数量");
    const QString amountLabel = _kind == Kind::sales       ? QStringLiteral("总售价")
                                : _kind == Kind::returns   ? QStringLiteral("总退款")
                                : _kind == Kind::purchases ? QStringLiteral("总进价")
                                                           : QStringLiteral("净销售额");
    // The net quantity is written without a plus: 3 is exported as "3", where summary() shows
    // "+3".
    text += csvLine({quantityLabel, formatQuantity(_data.totalQuantity)});
    text += csvLine({amountLabel, MoneyUtils::formatMoneyValue(_data.totalAmount)});
    return text;
}

// Filters come before the report name, joined by underscores: product "A" with no party in the
// sales report gives "A_销售统计". Date bounds do not appear, so exports that differ only in their
// dates share a base name.
QString RecordReportTable::baseName() const {
    QStringList parts;
    if (_data.selectedProduct)
        parts << *_data.selectedProduct;
    if (_data.selectedPartyId)
        parts << _filterPartyName();
    parts << _noun();
    return parts.join(QLatin1Char('_'));
}

QString RecordReportTable::formatNumber(const Json &value) { return StatementRows::formatNumber(value); }

QString RecordReportTable::formatDate(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
