/*
 * Gives the shared party dialog the customer's texts and orange colour, and wraps showing it in
 * one awaitable call that passes on the save and yields the base dialog's result.
 */
#include "screens/customers/customer_dialog.h"

CustomerDialog::CustomerDialog(QWidget *context, std::optional<Json> customer)
    : PartyDialog(context,
                  Texts{QStringLiteral("添加客户"), QStringLiteral("编辑客户"), QStringLiteral("客户名称"),
                        QStringLiteral("请输入客户名称"), MaterialColors::orange},
                  std::move(customer)) {
    setObjectName(QStringLiteral("customerDialog"));
}

QCoro::Task<std::optional<Json>> showCustomerDialog(QWidget *context, std::optional<Json> customer, RecordSave save) {
    co_return co_await PartyDialog::showAndWait(new CustomerDialog(context, std::move(customer)), std::move(save));
}
