/*
 * Feeds the party analysis base screen with what this report needs: the kind of analysis, a set of
 * texts and colours, and a loader it can call. The loader reads all suppliers and every page of
 * purchases and remittances together, then turns the last two into one list of entries. All of it
 * goes in through the base constructor, so nothing is overridden here.
 */
#include "screens/reports/purchase_remittance_analysis_screen.h"

#include "repositories/goods_records/purchase_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "styling/material_colors.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"

#include <memory>

namespace {

struct PurchaseRemittanceRepositories {
    SupplierRepository suppliers;
    PurchaseRepository purchases;
    RemittanceRepository remittances;
};

// The three reads, started together; every page of each kind of record.
QCoro::Task<PartyAnalysisScreen::Loaded> loadPurchasesAndRemittances(std::shared_ptr<PurchaseRemittanceRepositories> repos) {
    // Each page reader holds its own copy of the shared pointer, so the repositories stay alive
    // while a page is awaited, even if the screen closes meanwhile.
    auto purchasesPage = [repos](int page) { return repos->purchases.getPurchases(page, fullReadPageSize()); };
    auto remittancesPage = [repos](int page) { return repos->remittances.getRemittances(page, fullReadPageSize()); };
    auto [suppliers, purchases, remittances] =
        co_await whenAll(repos->suppliers.getAllSuppliers(), readAllPages(purchasesPage, fullReadPageSize()),
                         readAllPages(remittancesPage, fullReadPageSize()));
    co_return PartyAnalysisScreen::Loaded{
        std::move(suppliers), PartyDayAnalysis::purchaseRemittanceEntries(purchases.items, remittances.items)};
}

PartyAnalysisScreen::Look purchaseRemittanceLook() {
    const QColor blue = MaterialColors::blue.shade(700);
    const QColor orange = MaterialColors::orange.shade(800);
    const QColor red = MaterialColors::red.shade(700);
    const QColor green = MaterialColors::green.shade(700);
    PartyAnalysisScreen::Look l;
    l.title = QStringLiteral("采购与汇款");
    l.hint = QStringLiteral("选择供应商");
    l.chipPrefix = QStringLiteral("供应商: ");
    l.information = QStringLiteral("每日的采购额（含退货）与实际汇款的对应情况，差值为正表示欠款（赊账金额），"
                                   "差值为负表示超付（预付金额）");
    // Each figure keeps its colour between these rows and the cells below: blue, orange, then red
    // with green as the second colour of the difference.
    l.summary = {
        {QStringLiteral("净采购额"), 0, blue, {}},
        {QStringLiteral("实际汇款"), 1, orange, {}},
        {QStringLiteral("差值"), 2, red, green},
    };
    // Net purchases, remitted, difference.
    l.cells = {{blue, true, {}, false}, {orange, false, {}, false}, {red, true, green, false}};
    return l;
}

} // namespace

PurchaseRemittanceAnalysisScreen::PurchaseRemittanceAnalysisScreen(QWidget *parent)
    : PurchaseRemittanceAnalysisScreen(ListScreenOpener::standard(), systemClock(), parent) {}

// The repositories are made once, in the lambda's capture, so repeated loads use the same set. The
// lambda is no coroutine itself: it passes the pointer by value into one, whose frame then owns a
// copy and does not depend on the lambda's lifetime.
PurchaseRemittanceAnalysisScreen::PurchaseRemittanceAnalysisScreen(ListScreenOpener opener, Clock clock, QWidget *parent)
    : PartyAnalysisScreen(PartyDayAnalysis::purchaseRemittance(), purchaseRemittanceLook(),
                          [repos = std::make_shared<PurchaseRemittanceRepositories>()] { return loadPurchasesAndRemittances(repos); }, std::move(opener),
                          std::move(clock), parent) {}
