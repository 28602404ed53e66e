#pragma once

#include "views/parties/party_dialog.h"

// "添加供应商" / "编辑供应商": the party dialog with the supplier's texts, in blue.
class SupplierDialog : public PartyDialog {
    Q_OBJECT
public:
    // `supplier`: the map of Supplier::toJson to edit, or none for a new supplier.
    explicit SupplierDialog(QWidget *context, std::optional<Json> supplier = std::nullopt);
};

// Shows the supplier dialog over the window of `context` and waits for it:
// {"name", "note" or null}, or none when it was closed without saving. With a `save` the dialog
// runs it and stays open until it went through.
QCoro::Task<std::optional<Json>> showSupplierDialog(QWidget *context, std::optional<Json> supplier = std::nullopt,
                                                  RecordSave save = {});
