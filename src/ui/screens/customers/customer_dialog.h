#pragma once

#include "views/parties/party_dialog.h"

// "添加客户" / "编辑客户": the party dialog with the customer's texts, in orange.
class CustomerDialog : public PartyDialog {
    Q_OBJECT
public:
    // `customer`: the map of Customer::toJson to edit, or none for a new customer.
    explicit CustomerDialog(QWidget *context, std::optional<Json> customer = std::nullopt);
};

// Shows the customer dialog over the window of `context` and waits for it:
// {"name", "note" or null}, or none when it was closed without saving. With a `save` the dialog
// runs it and stays open until it went through.
QCoro::Task<std::optional<Json>> showCustomerDialog(QWidget *context, std::optional<Json> customer = std::nullopt,
                                                  RecordSave save = {});
