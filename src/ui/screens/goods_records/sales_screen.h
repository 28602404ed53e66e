#pragma once

#include "screens/goods_records/goods_list_screen.h"

// The sales of the current workspace (route "/sales"): the goods list of sales, recorded,
// corrected and deleted through SalesDialog and SaleRepository, each opening in the record
// detail dialog in blue.
class SalesScreen : public GoodsListScreen {
    Q_OBJECT
public:
    explicit SalesScreen(ListScreenOpener opener = ListScreenOpener::standard(),
                         GoodsDialogOpener dialog = openSalesDialog, Clock clock = systemClock(),
                         QWidget *parent = nullptr);

    // What sets the sales list apart (its texts, look and repository calls).
    static GoodsListKind listKind();

    // The real sale dialog.
    static QCoro::Task<std::optional<Json>> openSalesDialog(QWidget *context, QList<Product> products,
                                                            QList<Customer> customers, QList<Supplier> suppliers,
                                                            std::optional<StockRecord> record,
        RecordSave save, std::optional<GoodsEntries> entries, GoodsListsRead readLists);
};
