#pragma once

#include "screens/goods_records/goods_list_screen.h"

// The goods customers brought back (route "/returns"): the goods list of returns, recorded,
// corrected and deleted through ReturnsDialog and ReturnRepository (which moves the stock),
// each opening in the record detail dialog in orange.
class ReturnsScreen : public GoodsListScreen {
    Q_OBJECT
public:
    explicit ReturnsScreen(ListScreenOpener opener = ListScreenOpener::standard(),
                           GoodsDialogOpener dialog = openReturnsDialog, Clock clock = systemClock(),
                         QWidget *parent = nullptr);

    // The real return dialog.
    static QCoro::Task<std::optional<Json>> openReturnsDialog(QWidget *context, QList<Product> products,
                                                              QList<Customer> customers, QList<Supplier> suppliers,
                                                            std::optional<StockRecord> record,
        RecordSave save, std::optional<GoodsEntries> entries, GoodsListsRead readLists);
};
