/*
 * Fills the general statement input with a customer's wording and totals, and leaves the layout of
 * the text to StatementCsv::build.
 */
#include "export/customer_statement_csv.h"

#include "export/statement_csv.h"

namespace CustomerStatementCsv {

QString build(const Input &input, const Clock &clock) {
    using StatementCsv::figure;
    const StatementRows::Summary &s = input.summary;
    StatementCsv::Input csv;
    csv.title = QStringLiteral("客户对账单");
    csv.partyLine = QStringLiteral("客户: ") + input.customerName;
    csv.username = input.username;
    csv.range = input.range;
    csv.rows = input.rows;
    csv.withDiscount = true;
    // The signs repeat those of the formula line below, so the two have to change together. Sales
    // of 100, returns of 10, receipts of 50, refunds of 5 and a discount of 5 leave a balance of
    // 40.
    csv.figures = {
        figure(QStringLiteral("销售总额"), QStringLiteral("+"), s.totalSales),
        figure(QStringLiteral("退货总额"), QStringLiteral("-"), s.totalReturns),
        figure(QStringLiteral("收款金额"), QStringLiteral("-"), s.totalIncome),
        figure(QStringLiteral("退款金额"), QStringLiteral("+"), s.totalRefund),
        figure(QStringLiteral("优惠金额"), QStringLiteral("-"), s.totalDiscount),
        {QStringLiteral("应收余额"), StatementRows::signedMoney(s.receivableBalance, false)},
    };
    csv.formula = QStringLiteral("计算公式: 应收余额 = 销售总额 - 退货总额 - 收款金额 + 退款金额 - 优惠金额");
    return StatementCsv::build(csv, clock);
}

} // namespace CustomerStatementCsv
