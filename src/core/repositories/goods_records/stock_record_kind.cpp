/*
 * Holds the stock tests, texts and column settings by which the shared record repository tells
 * sales, purchases and returns apart. A test gets the current stock and an amount, and gives the
 * end of the shortage message or none when the move may go ahead. The local forms run the tests
 * before writing and work out the new stock separately from stockSign, so a kind's sign and its
 * tests must agree.
 */
#include "repositories/goods_records/stock_record_kind.h"

#include "models/records/purchase.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "repositories/repository_base.h"

using JsonUtils::realText;

namespace {

using Shortfall = std::optional<QString>;

// The text starts with a comma because requireStock appends it straight after the current stock
// figure.
QString need(const char *what, double amount) { return QString::fromUtf8(what) + realText(amount); }

// A move that needs nothing of the stock.
Shortfall never(double, double) { return std::nullopt; }

// Sales take their quantity out of the stock.
Shortfall saleCreate(double stock, double q) { return stock < q ? Shortfall(need("，需要：", q)) : std::nullopt; }
// Only a rise is tested: with 3 in stock, raising a sale from 5 to 9 needs 4 and is refused, while
// 5 to 8 passes.
Shortfall saleUpdate(double stock, double d) {
    return d > 0 && stock < d ? Shortfall(need("，需要增加：", d)) : std::nullopt;
}

// Purchases put theirs in; a negative quantity takes goods out.
Shortfall purchaseCreate(double stock, double q) {
    // With 2 in stock, q = -3 needs 3 and is refused; a positive q passes even when the stock is
    // negative.
    return q < 0 && stock < -q ? Shortfall(need("，需要：", -q)) : std::nullopt;
}
// Cutting a quantity from 10 to 4 gives d = -6 and needs 6 in stock. Returns share this test,
// since their stockSign is 1 too.
Shortfall purchaseUpdate(double stock, double d) {
    return d < 0 && stock < -d ? Shortfall(need("，需要减少：", -d)) : std::nullopt;
}
// A stored quantity of zero or less takes nothing out when it leaves the old product, so it passes
// whatever the stock.
Shortfall purchaseMoveStored(double stock, double q0) {
    return q0 > 0 && stock < q0 ? Shortfall(need("，需要减少：", q0)) : std::nullopt;
}
Shortfall purchaseDelete(double stock, double q) {
    return q > 0 && stock < q ? Shortfall(need("，删除该采购记录需要减少：", q)) : std::nullopt;
}

// Returns put theirs back; taking a return away needs its quantity in stock, whatever its sign.
Shortfall returnTakeOut(double stock, double q) { return stock < q ? Shortfall(need("，需要减少：", q)) : std::nullopt; }

// An ApiError that a mapping does not cover passes on unchanged.
const StockRecordKind::ServerMapping kStockOnly{.insufficientStock = true, .versionConflict = false};
const StockRecordKind::ServerMapping kBoth{.insufficientStock = true, .versionConflict = true};
const StockRecordKind::ServerMapping kConflictOnly{.insufficientStock = false, .versionConflict = true};
const StockRecordKind::ServerMapping kNone{.insufficientStock = false, .versionConflict = false};

} // namespace

// Creating a sale and moving it onto another product share a test, as both take the whole
// quantity. Deleting it or moving it away gives goods back (5 sold: +5), hence `never`.
const StockRecordKind &StockRecordKind::sales() {
    static const StockRecordKind k{
        .table = QStringLiteral("sales"),
        .noun = QStringLiteral("销售记录"),
        .logNoun = QStringLiteral("销售"),
        .entityType = EntityType::sale,
        .keys = &Sale::keys(),
        .partyTable = QStringLiteral("customers"),
        .partyNoun = QStringLiteral("客户"),
        .partyZeroIsNone = false,
        .sortKey = QStringLiteral("COALESCE(saleDate, created_at)"),
        .stockSign = -1,
        .createTest = saleCreate,
        .updateTest = saleUpdate,
        .moveStoredTest = never,
        .moveNewTest = saleCreate,
        .deleteTest = never,
        .createMapping = kStockOnly,
        .updateMapping = kBoth,
        .deleteMapping = kConflictOnly,
    };
    return k;
}

const StockRecordKind &StockRecordKind::purchases() {
    static const StockRecordKind k{
        .table = QStringLiteral("purchases"),
        .noun = QStringLiteral("采购记录"),
        .logNoun = QStringLiteral("采购"),
        .entityType = EntityType::purchase,
        .keys = &Purchase::keys(),
        .partyTable = QStringLiteral("suppliers"),
        .partyNoun = QStringLiteral("供应商"),
        .partyZeroIsNone = true,
        .sortKey = QStringLiteral("COALESCE(purchaseDate, created_at)"),
        .stockSign = 1,
        .createTest = purchaseCreate,
        .updateTest = purchaseUpdate,
        .moveStoredTest = purchaseMoveStored,
        .moveNewTest = purchaseCreate,
        .deleteTest = purchaseDelete,
        .createMapping = kStockOnly,
        .updateMapping = kBoth,
        .deleteMapping = kConflictOnly,
    };
    return k;
}

// Creation adds goods untested, but undoing a return needs its full quantity: one of 5 cannot be
// deleted with 3 in stock. Its delete mapping therefore covers the stock error as well.
const StockRecordKind &StockRecordKind::returns() {
    static const StockRecordKind k{
        .table = QStringLiteral("returns"),
        .noun = QStringLiteral("退货记录"),
        .logNoun = QStringLiteral("退货"),
        .entityType = EntityType::return_,
        .keys = &Return::keys(),
        .partyTable = QStringLiteral("customers"),
        .partyNoun = QStringLiteral("客户"),
        .partyZeroIsNone = false,
        .sortKey = QStringLiteral("COALESCE(returnDate, created_at)"),
        .stockSign = 1,
        .createTest = never,
        .updateTest = purchaseUpdate,
        .moveStoredTest = returnTakeOut,
        .moveNewTest = never,
        .deleteTest = returnTakeOut,
        .createMapping = kNone,
        .updateMapping = kBoth,
        .deleteMapping = kBoth,
    };
    return k;
}

QString StockRecordKind::listFailureText() const { return RepositoryBase::failureText("获取", noun, "列表"); }
QString StockRecordKind::readFailureText() const { return RepositoryBase::failureText("获取", noun); }
QString StockRecordKind::createFailureText() const { return RepositoryBase::failureText("创建", noun); }
QString StockRecordKind::updateFailureText() const { return RepositoryBase::failureText("更新", noun); }
QString StockRecordKind::deleteFailureText() const { return RepositoryBase::failureText("删除", noun); }
