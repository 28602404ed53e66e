/*
 * Lays out a customer's or a supplier's statement as a list of lines, each a list of fields, and
 * has CsvWriter turn them into text. build fetches the words and figures that depend on the party
 * once, from partyTexts, and adds them around the rows that rowFields makes. One flag decides the
 * discount column for both the header and the rows, so the two stay equally wide. The totals come
 * ready in the input's summary and are not summed or checked against the rows here.
 */
#include "export/statement_csv.h"

#include "books/statements/statement_rows.h"
#include "export/csv_writer.h"
#include "utils/money_utils.h"

#include <QDateTime>

#include <chrono>

namespace StatementCsv {

namespace {

// Goes through the same formatDate as the rows' dates, so the filter line and the table write a
// day alike; no day gives empty text.
QString dayText(const std::optional<QDate> &day) {
    return day ? StatementRows::formatDate(day->toString(Qt::ISODate)) : QString();
}

QString localTime(const Clock &clock) {
    const auto since = clock().time_since_epoch();
    // Cut to whole milliseconds, which fromMSecsSinceEpoch turns into local time; the format then
    // drops the fraction, so 12:00:05.999 prints as 12:00:05.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList rowFields(const Json &row, bool withDiscount) {
    using namespace StatementRows;
    const auto quantity = row.find("quantity");
    // A missing quantity and a null one both leave the field empty; a quantity of 0 is still
    // formatted.
    const bool hasQuantity = quantity != row.end() && !quantity->is_null();
    QStringList fields{
        formatDate(row.value("date", Json())),
        text(row, "typeName"),
        text(row, "productName"),
        hasQuantity ? formatNumber(*quantity) : QString(),
        text(row, "unit"),
        formatRecordAmount(type(row), amount(row)),
    };
    // The fields must keep the order of the header in build. The discount stands between the
    // amount and the payment method: 10 fields with it, 9 without.
    if (withDiscount)
        fields << formatDiscountAmount(discount(row));
    fields << text(row, "paymentMethod") << text(row, "employeeName") << text(row, "note");
    return fields;
}

// The caller picks the sign to match the figure's term in the formula; it does not depend on the
// value.
QStringList figureLine(const QString &label, const QString &sign, double value) {
    return {label, MoneyUtils::formatWithPrefix(sign, value)};
}

// The texts that make a statement the customer's or the supplier's.
struct PartyTexts {
    QString title;
    QString partyLabel;
    QList<QStringList> figures; // the lines after "汇总信息"
    QString formula;            // the last line
};

PartyTexts partyTexts(StatementRows::Counterparty party, const StatementRows::Summary &s) {
    if (party == StatementRows::Counterparty::customer)
        return {QStringLiteral("客户对账单"),
                QStringLiteral("客户: "),
                {
                    figureLine(QStringLiteral("销售总额"), QStringLiteral("+"), s.totalSales),
                    figureLine(QStringLiteral("退货总额"), QStringLiteral("-"), s.totalReturns),
                    figureLine(QStringLiteral("收款金额"), QStringLiteral("-"), s.totalIncome),
                    figureLine(QStringLiteral("退款金额"), QStringLiteral("+"), s.totalRefund),
                    figureLine(QStringLiteral("优惠金额"), QStringLiteral("-"), s.totalDiscount),
                    {QStringLiteral("应收余额"), StatementRows::signedMoney(s.receivableBalance, false)},
                },
                QStringLiteral("计算公式: 应收余额 = 销售总额 - 退货总额 - 收款金额 + 退款金额 - 优惠金额")};
    // The supplier's figures use the same summary fields under other names: totalSales is shown as
    // purchases, totalIncome as remittances and receivableBalance as the balance payable.
    // totalDiscount has no line and no term in the formula.
    return {QStringLiteral("供应商对账单"),
            QStringLiteral("供应商: "),
            {
                figureLine(QStringLiteral("采购总额"), QStringLiteral("+"), s.totalSales),
                figureLine(QStringLiteral("退货总额"), QStringLiteral("-"), s.totalReturns),
                figureLine(QStringLiteral("汇款金额"), QStringLiteral("-"), s.totalIncome),
                figureLine(QStringLiteral("退款金额"), QStringLiteral("+"), s.totalRefund),
                {QStringLiteral("应付余额"), StatementRows::signedMoney(s.receivableBalance, false)},
            },
            QStringLiteral("计算公式: 应付余额 = 采购总额 - 退货总额 - 汇款金额 + 退款金额")};
}

} // namespace

QString dateFilterLine(const std::optional<DayRange> &range) {
    if (!range || !range->isBounded())
        return QStringLiteral("日期筛选: 所有日期");
    // An end of the range that has no day leaves its side of "至" empty.
    return QStringLiteral("日期筛选: 日期范围 (") + dayText(range->first()) + QStringLiteral(" 至 ") +
           dayText(range->last()) + u')';
}

QString build(const Input &input, const Clock &clock) {
    // Only the customer's receipts carry a discount.
    const bool withDiscount = input.party == StatementRows::Counterparty::customer;
    const PartyTexts texts = partyTexts(input.party, input.summary);
    QList<QStringList> lines;
    // The fallback stands in only for an absent username; one that is present but empty is printed
    // as it is.
    lines.append({texts.title + QStringLiteral(" - 用户: ") + input.username.value_or(QStringLiteral("未知用户"))});
    lines.append({QStringLiteral("导出时间: ") + localTime(clock)});
    lines.append({texts.partyLabel + input.partyName});
    lines.append({dateFilterLine(input.range)});
    lines.append(QStringList());
    QStringList header{QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("产品"), QStringLiteral("数量"),
                       QStringLiteral("单位"), QStringLiteral("金额")};
    if (withDiscount)
        header << QStringLiteral("优惠");
    header << QStringLiteral("付款方式") << QStringLiteral("经手人") << QStringLiteral("备注");
    lines.append(header);
    for (const Json &row : input.rows)
        lines.append(rowFields(row, withDiscount));
    lines.append(QStringList());
    lines.append({QStringLiteral("汇总信息")});
    // Appending a list of lines adds each figure as a line of its own, in the order partyTexts
    // gave them.
    lines.append(texts.figures);
    lines.append(QStringList());
    lines.append({texts.formula});
    return CsvWriter::write(lines);
}

} // namespace StatementCsv
