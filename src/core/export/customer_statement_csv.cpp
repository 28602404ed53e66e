#include "export/customer_statement_csv.h"

#include "export/csv_writer.h"
#include "utils/money_utils.h"

#include <QDateTime>

#include <chrono>

namespace CustomerStatementCsv {

namespace {

QString dayText(const std::optional<QDate> &day) {
    return day ? StatementRows::formatDate(day->toString(Qt::ISODate)) : QString();
}

QString localTime(const Clock &clock) {
    const auto since = clock().time_since_epoch();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList rowFields(const Json &row) {
    using namespace StatementRows;
    const auto quantity = row.find("quantity");
    const bool hasQuantity = quantity != row.end() && !quantity->is_null();
    return {
        formatDate(row.value("date", Json())),
        text(row, "typeName"),
        text(row, "productName"),
        hasQuantity ? formatNumber(*quantity) : QString(),
        text(row, "unit"),
        formatRecordAmount(type(row), amount(row)),
        formatDiscountAmount(discount(row)),
        text(row, "paymentMethod"),
        text(row, "employeeName"),
        text(row, "note"),
    };
}

QStringList figure(const QString &label, const QString &sign, double value) {
    return {label, sign + MoneyUtils::formatMoneyValue(value)};
}

} // namespace

QString dateFilterLine(const std::optional<DayRange> &range) {
    if (!range || !range->isBounded())
        return QStringLiteral("日期筛选: 所有日期");
    return QStringLiteral("日期筛选: 日期范围 (") + dayText(range->first()) + QStringLiteral(" 至 ") +
           dayText(range->last()) + u')';
}

QString build(const Input &input, const Clock &clock) {
    const StatementRows::Summary &s = input.summary;
    QList<QStringList> lines;
    lines.append({QStringLiteral("客户对账单 - 用户: ") + input.username.value_or(QStringLiteral("未知用户"))});
    lines.append({QStringLiteral("导出时间: ") + localTime(clock)});
    lines.append({QStringLiteral("客户: ") + input.customerName});
    lines.append({dateFilterLine(input.range)});
    lines.append(QStringList());
    lines.append({QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("产品"), QStringLiteral("数量"),
                  QStringLiteral("单位"), QStringLiteral("金额"), QStringLiteral("优惠"), QStringLiteral("付款方式"),
                  QStringLiteral("经手人"), QStringLiteral("备注")});
    for (const Json &row : input.rows)
        lines.append(rowFields(row));
    lines.append(QStringList());
    lines.append({QStringLiteral("汇总信息")});
    lines.append(figure(QStringLiteral("销售总额"), QStringLiteral("+"), s.totalSales));
    lines.append(figure(QStringLiteral("退货总额"), QStringLiteral("-"), s.totalReturns));
    lines.append(figure(QStringLiteral("收款金额"), QStringLiteral("-"), s.totalIncome));
    lines.append(figure(QStringLiteral("退款金额"), QStringLiteral("+"), s.totalRefund));
    lines.append(figure(QStringLiteral("优惠金额"), QStringLiteral("-"), s.totalDiscount));
    lines.append({QStringLiteral("应收余额"), StatementRows::signedMoney(s.receivableBalance, false)});
    lines.append(QStringList());
    lines.append({QStringLiteral("计算公式: 应收余额 = 销售总额 - 退货总额 - 收款金额 + 退款金额 - 优惠金额")});
    return CsvWriter::write(lines);
}

} // namespace CustomerStatementCsv
