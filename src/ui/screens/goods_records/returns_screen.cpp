/*
 * Supplies what makes the shared goods list a list of returns and links it to the return form. The
 * constructor passes the value from returnsKind() to GoodsListScreen and then starts the list.
 * When a form is needed, openReturnsDialog, the default opener, turns the generic stock record
 * into a Return and waits for the entered fields.
 */
#include "screens/goods_records/returns_screen.h"

#include "repositories/goods_records/return_repository.h"
#include "screens/goods_records/returns_dialog.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

namespace {

GoodsListKind returnsKind() {
    GoodsListKind kind;
    kind.texts = {QStringLiteral("退货"), QStringLiteral("退货记录"), QStringLiteral("退货记录"),
                  QStringLiteral("搜索退货记录..."), QStringLiteral("添加退货"), QStringLiteral("return")};
    kind.look = {MaterialColors::green.primary(), MaterialColors::orange.shade(700), MaterialColors::orange.shade(800),
                 "assignment_return"};
    // Must come from the same record type as the repository calls bound below; the return form
    // takes its keys from Return as well.
    kind.keys = &Return::keys();
    kind.amountLabel = QStringLiteral("总退款: ");
    kind.amountIconColour = MaterialColors::red.shade(700);
    kind.typeLabel = QStringLiteral("退货");
    kind.detailColour = MaterialColors::orange;
    bindGoodsCalls(kind, &ReturnRepository::createReturn, &ReturnRepository::updateReturn, &ReturnRepository::deleteReturn);
    return kind;
}

} // namespace

ReturnsScreen::ReturnsScreen(ListScreenOpener opener, GoodsDialogOpener dialog, Clock clock, QWidget *parent)
    : GoodsListScreen(returnsKind(), std::move(dialog), std::move(opener), std::move(clock), parent) {
    // The name is set before start(), so it is already in place for whatever starting the list
    // sets off.
    setObjectName(QStringLiteral("returnsScreen"));
    start();
}

QCoro::Task<std::optional<Json>> ReturnsScreen::openReturnsDialog(QWidget *context, QList<Product> products, QList<Customer> customers,
                                                QList<Supplier> suppliers, std::optional<StockRecord> record,
        RecordSave save, std::optional<GoodsEntries> entries, GoodsListsRead readLists) {
    // Stays empty when no record is given, so the form opens for a new return; otherwise it holds
    // the converted record. Customers and suppliers are both passed on.
    std::optional<Return> value;
    if (record)
        value = Return::fromRecord(*record);
    co_return co_await showReturnsDialog(context, std::move(products), std::move(customers), std::move(suppliers),
                                       std::move(value), std::move(save), std::move(entries),
                                       std::move(readLists));
}
