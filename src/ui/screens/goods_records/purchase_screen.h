#pragma once

#include "screens/goods_records/goods_list_screen.h"

// Purchases from suppliers and goods sent back to them (route "/purchases"): the goods list of
// purchases, whose party is the supplier and whose quantity is negative for a return, recorded,
// corrected and deleted through PurchaseDialog and PurchaseRepository (which moves the stock),
// each opening in the record detail dialog in green.
class PurchaseScreen : public GoodsListScreen {
    Q_OBJECT
public:
    explicit PurchaseScreen(ListScreenOpener opener = ListScreenOpener::standard(),
                            GoodsDialogOpener dialog = openPurchaseDialog, Clock clock = systemClock(),
                            QWidget *parent = nullptr);

    // The real purchase dialog; it is given no customers.
    static QCoro::Task<std::optional<Json>> openPurchaseDialog(QWidget *context, QList<Product> products,
                                                               QList<Customer> customers, QList<Supplier> suppliers,
                                                               std::optional<StockRecord> record,
        RecordSave save, std::optional<GoodsEntries> entries, GoodsListsRead readLists);
};
