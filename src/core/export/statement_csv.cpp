#include "export/statement_csv.h"

#include "books/statements/statement_rows.h"
#include "export/csv_writer.h"
#include "utils/money_utils.h"

#include <QDateTime>

#include <chrono>

namespace StatementCsv {

namespace {

QString dayText(const std::optional<QDate> &day) {
    return day ? StatementRows::formatDate(day->toString(Qt::ISODate)) : QString();
}

QString localTime(const Clock &clock) {
    const auto since = clock().time_since_epoch();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList rowFields(const Json &row, bool withDiscount) {
    using namespace StatementRows;
    const auto quantity = row.find("quantity");
    const bool hasQuantity = quantity != row.end() && !quantity->is_null();
    QStringList fields{
        formatDate(row.value("date", Json())),
        text(row, "typeName"),
        text(row, "productName"),
        hasQuantity ? formatNumber(*quantity) : QString(),
        text(row, "unit"),
        formatRecordAmount(type(row), amount(row)),
    };
    if (withDiscount)
        fields << formatDiscountAmount(discount(row));
    fields << text(row, "paymentMethod") << text(row, "employeeName") << text(row, "note");
    return fields;
}

} // namespace

QStringList figure(const QString &label, const QString &sign, double value) {
    return {label, MoneyUtils::formatWithPrefix(sign, value)};
}

QString dateFilterLine(const std::optional<DayRange> &range) {
    if (!range || !range->isBounded())
        return QStringLiteral("日期筛选: 所有日期");
    return QStringLiteral("日期筛选: 日期范围 (") + dayText(range->first()) + QStringLiteral(" 至 ") +
           dayText(range->last()) + u')';
}

QString build(const Input &input, const Clock &clock) {
    QList<QStringList> lines;
    lines.append({input.title + QStringLiteral(" - 用户: ") + input.username.value_or(QStringLiteral("未知用户"))});
    lines.append({QStringLiteral("导出时间: ") + localTime(clock)});
    lines.append({input.partyLine});
    lines.append({dateFilterLine(input.range)});
    lines.append(QStringList());
    QStringList header{QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("产品"), QStringLiteral("数量"),
                       QStringLiteral("单位"), QStringLiteral("金额")};
    if (input.withDiscount)
        header << QStringLiteral("优惠");
    header << QStringLiteral("付款方式") << QStringLiteral("经手人") << QStringLiteral("备注");
    lines.append(header);
    for (const Json &row : input.rows)
        lines.append(rowFields(row, input.withDiscount));
    lines.append(QStringList());
    lines.append({QStringLiteral("汇总信息")});
    lines.append(input.figures);
    lines.append(QStringList());
    lines.append({input.formula});
    return CsvWriter::write(lines);
}

} // namespace StatementCsv
