/*
 * Gives the shared PartyDialog a supplier's wording, colour and icon, and wraps creating and
 * awaiting it in one call.
 */
#include "screens/suppliers/supplier_dialog.h"

#include "styling/material_icons.h"

SupplierDialog::SupplierDialog(QWidget *context, std::optional<Json> supplier)
    : PartyDialog(context,
                  Texts{QStringLiteral("添加供应商"), QStringLiteral("编辑供应商"), QStringLiteral("供应商名称"),
                        QStringLiteral("请输入供应商名称"), MaterialColors::blue, "business"},
                  std::move(supplier)) {
    setObjectName(QStringLiteral("supplierDialog"));
}

// The record and the callback are taken by value because a coroutine can outlive its caller's
// arguments.
QCoro::Task<std::optional<Json>> showSupplierDialog(QWidget *context, std::optional<Json> supplier, RecordSave save) {
    co_return co_await PartyDialog::showAndWait(new SupplierDialog(context, std::move(supplier)), std::move(save));
}
