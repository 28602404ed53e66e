#pragma once

#include "models/records/return.h"
#include "screens/goods_records/goods_dialog.h"

// The form in which goods a customer brings back are recorded ("添加退货") or changed
// ("编辑退货"). Product entries show names only, the quantity has no stock rule (a return adds
// to the stock), the total box is light red ("总退款:"), and the result carries `returnDate`
// and `totalReturnPrice`.
class ReturnsDialog : public GoodsDialog {
    Q_OBJECT
public:
    ReturnsDialog(QWidget *context, QList<Product> products, QList<Customer> customers, QList<Supplier> suppliers,
                  std::optional<Return> record = std::nullopt, const Clock &clock = systemClock());
};

// Shows the return dialog over the window of `context` and waits for it: the entered fields,
// or none when it was closed without saving.
QCoro::Task<std::optional<Json>> showReturnsDialog(QWidget *context, QList<Product> products,
                                                   QList<Customer> customers, QList<Supplier> suppliers,
                                                   std::optional<Return> record = std::nullopt,
    RecordSave save = {}, std::optional<GoodsEntries> entries = std::nullopt,
    GoodsListsRead readLists = {});
