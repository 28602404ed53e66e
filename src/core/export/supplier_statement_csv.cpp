/*
 * Puts a supplier's rows, figures and wording into the general statement input and leaves the
 * layout and the CSV text to StatementCsv::build.
 */
#include "export/supplier_statement_csv.h"

#include "books/statements/statement_rows.h"
#include "export/statement_csv.h"

namespace SupplierStatementCsv {

QString build(const Input &input, const Clock &clock) {
    using StatementCsv::figure;
    const SupplierStatement::Summary &s = input.summary;
    StatementCsv::Input csv;
    csv.title = QStringLiteral("供应商对账单");
    csv.partyLine = QStringLiteral("供应商: ") + input.supplierName;
    csv.username = input.username;
    csv.range = input.range;
    csv.rows = input.rows;
    csv.withDiscount = false;
    // Each sign matches the figure's term in the formula below: 1000 bought, 100 returned, 600
    // remitted and 50 refunded leave 350 payable. The balance is taken from the summary, not
    // worked out here.
    csv.figures = {
        figure(QStringLiteral("采购总额"), QStringLiteral("+"), s.totalPurchases),
        figure(QStringLiteral("退货总额"), QStringLiteral("-"), s.totalReturns),
        figure(QStringLiteral("汇款金额"), QStringLiteral("-"), s.totalRemittances),
        figure(QStringLiteral("退款金额"), QStringLiteral("+"), s.totalRefunds),
        {QStringLiteral("应付余额"), StatementRows::signedMoney(s.balance, false)},
    };
    csv.formula = QStringLiteral("计算公式: 应付余额 = 采购总额 - 退货总额 - 汇款金额 + 退款金额");
    return StatementCsv::build(csv, clock);
}

} // namespace SupplierStatementCsv
