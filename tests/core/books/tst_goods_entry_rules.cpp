// The checks and texts of the goods dialogs, without widgets.
#include "books/goods_entry_rules.h"

#include <QtTest>

#include <optional>

using OptText = std::optional<QString>;
using OptDouble = std::optional<double>;
// Qt Test checks the type of a streamed value against its column. The rows therefore wrap their
// values in OptText or OptDouble; a bare string would arrive as a QString and be refused.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(OptDouble)

class TstGoodsEntryRules : public QObject {
    Q_OBJECT
private slots:
    // Several rows break more than one rule at once and so fix which text wins: the sign and the
    // largest number are reported before the stock. An empty OptText means the input is accepted.
    void quantity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptDouble>("available");
        QTest::addColumn<OptText>("error");
        // No known stock, which switches the stock rule off. This differs from OptDouble(0), a
        // known stock of nothing.
        const OptDouble none;
        QTest::newRow("empty") << "" << none << OptText("请输入数量");
        QTest::newRow("blanks") << "   " << none << OptText("请输入数量");
        QTest::newRow("letters") << "abc" << none << OptText("请输入有效数字");
        QTest::newRow("comma") << "1,5" << none << OptText("请输入有效数字");
        // NaN answers false to every ordering comparison, so a test such as value <= 0 would let
        // it through. It has to be refused as not being a number.
        QTest::newRow("nan") << "nan" << none << OptText("请输入有效数字");
        QTest::newRow("inf") << "inf" << none << OptText("请输入有效数字");
        QTest::newRow("overflow") << "1e999" << none << OptText("请输入有效数字");
        QTest::newRow("zero") << "0" << none << OptText("数量必须大于0");
        QTest::newRow("negative") << "-1" << none << OptText("数量必须大于0");
        QTest::newRow("blanks around") << " 5 " << none << OptText();
        QTest::newRow("no stock rule without a product") << "1000000" << none << OptText();
        QTest::newRow("equal to the stock") << "10" << OptDouble(10) << OptText();
        QTest::newRow("above the stock") << "10.5" << OptDouble(10) << OptText("库存不足");
        // As doubles, 10.1 + 0.2 gives 10.299999999999999, just under the typed 10.3. A bare
        // "greater than" would refuse selling the whole stock, so the comparison has to absorb
        // this rounding.
        QTest::newRow("stock as a sum of reals") << "10.3" << OptDouble(10.1 + 0.2) << OptText();
        // The other side of that allowance: an excess of 0.00000000001 is a real one and is still
        // refused.
        QTest::newRow("just above a sum") << "10.30000000001" << OptDouble(10.1 + 0.2) << OptText("库存不足");
        QTest::newRow("zero stock") << "0.001" << OptDouble(0) << OptText("库存不足");
        QTest::newRow("zero before the stock rule") << "0" << OptDouble(-5) << OptText("数量必须大于0");
        // The upper bound is inclusive: 1000000000000 passes, and half a unit more in the next row
        // doesn't.
        QTest::newRow("at the largest number") << "1000000000000" << none << OptText();
        QTest::newRow("past the largest number") << "1000000000000.5" << none << OptText("数值不能超过1000000000000");
        // This figure is also above the stock of 5 and longer than 15 digits, yet the text about
        // the largest number is the one returned.
        QTest::newRow("past before the stock rule") << "99999999999999999999999" << OptDouble(5) << OptText("数值不能超过1000000000000");
        QTest::newRow("16 significant digits") << "1.000000000000001" << none << OptText("有效数字不能超过15位");
        QTest::newRow("below the smallest figure") << "0.0000000000001" << none << OptText("数值不能小于0.000000000001（0 除外）");
        // The lower bound is inclusive as well; the row above is a tenth of this figure and fails.
        QTest::newRow("at the smallest figure") << "0.000000000001" << none << OptText();
    }
    void quantity() {
        QFETCH(QString, text);
        QFETCH(OptDouble, available);
        QFETCH(OptText, error);
        QCOMPARE(GoodsEntryRules::positiveQuantityError(text, available), error);
    }

    // Here a negative quantity is valid and only zero is refused. The bounds apply to the
    // magnitude, so -1e13 is too large and -1e-13 too small, although as signed numbers both lie
    // below the upper limit.
    void signedQuantity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptText>("error");
        QTest::newRow("empty") << "" << OptText("请输入数量");
        QTest::newRow("letters") << "abc" << OptText("请输入有效数字");
        QTest::newRow("nan") << "nan" << OptText("请输入有效数字");
        QTest::newRow("overflow") << "-1e999" << OptText("请输入有效数字");
        QTest::newRow("zero") << "0" << OptText("数量不能为0");
        // "-0" reads as negative zero, which compares equal to 0 and must get the same text.
        QTest::newRow("minus zero") << "-0" << OptText("数量不能为0");
        QTest::newRow("negative") << "-3" << OptText();
        QTest::newRow("positive") << "2.5" << OptText();
        QTest::newRow("a return past the largest number") << "-1e13" << OptText("数值不能超过1000000000000");
        QTest::newRow("a return below the smallest figure") << "-1e-13" << OptText("数值不能小于0.000000000001（0 除外）");
    }
    void signedQuantity() {
        QFETCH(QString, text);
        QFETCH(OptText, error);
        QCOMPARE(GoodsEntryRules::nonZeroQuantityError(text), error);
    }

    // Three cases come before the comparison of ids: a null product means it wasn't found, and a
    // supplier that is unset or 0 counts as unassigned. Only a product with a real supplier can be
    // a mismatch, as with 3 against 4.
    void supplierMismatch() {
        Product own;
        own.supplierId = 3;
        Product none;
        Product zero;
        zero.supplierId = 0;
        QCOMPARE(GoodsEntryRules::supplierMismatchText(nullptr, 3), OptText("所选产品不存在，请刷新页面后重试。"));
        const OptText unassigned("该产品未分配供应商，请先为产品分配供应商，或选择其他产品。");
        QCOMPARE(GoodsEntryRules::supplierMismatchText(&none, 3), unassigned);
        QCOMPARE(GoodsEntryRules::supplierMismatchText(&zero, 3), unassigned);
        QCOMPARE(GoodsEntryRules::supplierMismatchText(&own, 4), OptText("所选产品与供应商不匹配，请重新选择正确的供应商或产品。"));
        QCOMPARE(GoodsEntryRules::supplierMismatchText(&own, 3), OptText());
    }

    // Unlike a quantity, a price may be 0.
    void unitPrice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptText>("error");
        QTest::newRow("empty") << "" << OptText("请输入单价");
        QTest::newRow("letters") << "x" << OptText("请输入有效数字");
        QTest::newRow("nan") << "nan" << OptText("请输入有效数字");
        // Minus infinity is also negative, but the text about invalid numbers comes first.
        QTest::newRow("inf") << "-inf" << OptText("请输入有效数字");
        QTest::newRow("negative") << "-1" << OptText("单价不能为负数");
        QTest::newRow("zero") << "0" << OptText();
        QTest::newRow("blanks around") << " 2.5 " << OptText();
        QTest::newRow("past the largest number") << "99999999999999" << OptText("数值不能超过1000000000000");
    }
    void unitPrice() {
        QFETCH(QString, text);
        QFETCH(OptText, error);
        QCOMPARE(GoodsEntryRules::unitPriceError(text), error);
    }

    // A total past what the books hold is refused even when both typed numbers fit.
    void totalPriceBound() {
        // The product is exactly 1000000000000 and the limit is inclusive. The first argument is
        // the unit price, the second the quantity.
        QCOMPARE(GoodsEntryRules::totalPriceError(QStringLiteral("1000000"), QStringLiteral("1000000")), OptText());
        QCOMPARE(GoodsEntryRules::totalPriceError(QStringLiteral("1000000"), QStringLiteral("-1000000")), OptText());
        // 1000000 × 1000000.01 is 1000000010000, which is 10000 past the limit.
        QCOMPARE(GoodsEntryRules::totalPriceError(QStringLiteral("1000000"), QStringLiteral("1000000.01")), OptText("金额不能超过1000000000000"));
        // The bound is on the magnitude: this total is far below zero, yet refused. Each factor
        // alone is within the limit of a single number.
        QCOMPARE(GoodsEntryRules::totalPriceError(QStringLiteral("99999999999"), QStringLiteral("-99999999999")), OptText("金额不能超过1000000000000"));
        // An unreadable price gives no text here, because unitPriceError() already reports it; the
        // dialog would otherwise name one mistake twice.
        QCOMPARE(GoodsEntryRules::totalPriceError(QStringLiteral("abc"), QStringLiteral("5")), OptText());
        QCOMPARE(GoodsEntryRules::totalPriceError(QStringLiteral("1"), QStringLiteral("1e14")), OptText()); // the quantity's own
    }

    void totalRoundsToCents() {
        // 33.333333 × 3 is 99.999999, which rounds to 100.00. This is the price that calculator()
        // expects for 100 shared among 3.
        QCOMPARE(GoodsEntryRules::totalPrice(QStringLiteral("33.333333"), QStringLiteral("3")), 100.0);
        QCOMPARE(GoodsEntryRules::totalPrice(QStringLiteral("2.5"), QStringLiteral("4")), 10.0);
        // Texts that are not numbers count as 0; a negative price still gives a total.
        QCOMPARE(GoodsEntryRules::totalPrice(QStringLiteral("abc"), QStringLiteral("4")), 0.0);
        QCOMPARE(GoodsEntryRules::totalPrice(QStringLiteral("-1"), QStringLiteral("4")), -4.0);
        // NaN counts as 0 like other unreadable text; multiplied as it is, it would make the total
        // NaN.
        QCOMPARE(GoodsEntryRules::totalPrice(QStringLiteral("nan"), QStringLiteral("4")), 0.0);
    }

    // The price is the total divided by the quantity with both signs dropped, so -10 for 4 gives
    // 2.5. It is cut to six decimals without trailing zeros. When either number is empty, zero or
    // unreadable there is no price at all, which also avoids dividing by zero.
    void calculator_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("total");
        QTest::addColumn<OptText>("price");
        QTest::newRow("4 for 10") << "4" << "10" << OptText("2.5");
        QTest::newRow("negative total") << "4" << "-10" << OptText("2.5");
        QTest::newRow("negative quantity") << "-4" << "100" << OptText("25");
        QTest::newRow("thirds") << "3" << "100" << OptText("33.333333");
        QTest::newRow("empty quantity") << "" << "10" << OptText();
        QTest::newRow("zero quantity") << "0" << "10" << OptText();
        QTest::newRow("zero total") << "4" << "0" << OptText();
        QTest::newRow("empty total") << "4" << "" << OptText();
        QTest::newRow("nan total") << "4" << "nan" << OptText();
    }
    void calculator() {
        QFETCH(QString, quantity);
        QFETCH(QString, total);
        QFETCH(OptText, price);
        QCOMPARE(GoodsEntryRules::calculatorUnitPrice(quantity, total), price);
    }

    // The second argument is the id stored on the record and the third tells whether the party
    // still exists. No id means there was no party to lose, so there is no text; 0 gives the text
    // without an id; any other id is named in it.
    void missingParty() {
        using GoodsEntryRules::missingPartyText;
        QCOMPARE(missingPartyText(QStringLiteral("客户"), std::nullopt, false), OptText());
        QCOMPARE(missingPartyText(QStringLiteral("客户"), 0, false), OptText("原客户已被删除"));
        QCOMPARE(missingPartyText(QStringLiteral("客户"), 7, false), OptText("原客户(ID: 7)已被删除"));
        QCOMPARE(missingPartyText(QStringLiteral("供应商"), 9, false), OptText("原供应商(ID: 9)已被删除"));
        QCOMPARE(missingPartyText(QStringLiteral("客户"), 7, true), OptText());
        // The name is neither escaped nor stripped: its markup comes out as typed, so the result
        // is plain text and not HTML.
        QCOMPARE(GoodsEntryRules::missingProductText(QStringLiteral("<b>尿素</b>")),
                 QStringLiteral("原产品\"<b>尿素</b>\"已不存在，请重新选择产品"));
    }

    // The flag decides whether the stock and unit follow the name.
    void productEntries() {
        Product product;
        product.name = QStringLiteral("尿素");
        product.unit = ProductUnit::bag;
        product.stock = 12;
        QCOMPARE(GoodsEntryRules::productEntryLabel(product, true), QStringLiteral("尿素 (12 袋)"));
        product.stock = 12.5;
        QCOMPARE(GoodsEntryRules::productEntryLabel(product, true), QStringLiteral("尿素 (12.5 袋)"));
        // The double holds 0.30000000000000004; the label has to show 0.3.
        product.stock = 0.1 + 0.2;
        QCOMPARE(GoodsEntryRules::productEntryLabel(product, true), QStringLiteral("尿素 (0.3 袋)"));
        QCOMPARE(GoodsEntryRules::productEntryLabel(product, false), QStringLiteral("尿素"));
    }
};

QTEST_GUILESS_MAIN(TstGoodsEntryRules)
#include "tst_goods_entry_rules.moc"
