/*
 * Configures the shared goods form for returns and offers a coroutine that shows it. The
 * constructor passes the fixed texts and keys from returnKind() to GoodsDialog, which does the
 * rest of the work, since this class overrides nothing here.
 */
#include "screens/goods_records/returns_dialog.h"

namespace {
GoodsDialog::Kind returnKind() {
    return GoodsDialog::Kind{
        .addTitle = QStringLiteral("添加退货"),
        .editTitle = QStringLiteral("编辑退货"),
        .totalCaption = QStringLiteral("总退款:"),
        .totalTone = "red",
        .dateLabel = QStringLiteral("退货日期"),
        .keys = &Return::keys(),
        .entriesWithStock = false,
    };
}
} // namespace

// The base knows only the generic StockRecord, so an existing return is converted before it is
// passed down; without one the base gets an empty optional.
ReturnsDialog::ReturnsDialog(QWidget *context, QList<Product> products, QList<Customer> customers,
                             QList<Supplier> suppliers, std::optional<Return> record, const Clock &clock)
    : GoodsDialog(context, returnKind(), std::move(products), std::move(customers), std::move(suppliers),
                  record ? std::optional<StockRecord>(record->toRecord()) : std::nullopt, clock) {
    setObjectName(QStringLiteral("returnsDialog"));
}

QCoro::Task<std::optional<Json>> showReturnsDialog(QWidget *context, QList<Product> products,
                                                   QList<Customer> customers, QList<Supplier> suppliers,
                                                   std::optional<Return> record, RecordSave save,
                                                   std::optional<GoodsEntries> entries, GoodsListsRead readLists) {
    // No clock is passed, so the dialog shown this way runs on systemClock(), the default
    // argument.
    co_return co_await GoodsDialog::showAndWait(
        new ReturnsDialog(context, std::move(products), std::move(customers), std::move(suppliers), std::move(record)),
        std::move(save), std::move(entries), std::move(readLists));
}
