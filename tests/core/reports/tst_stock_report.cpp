// The stock report's filter and supplier names: the search text trimmed and lower-cased in the
// name or the description, the supplier test with "未分配供应商", and ten thousand products.

#include "reports/stock_report.h"

#include <QtTest>

using namespace StockReport;

namespace {

Product product(qint64 id, const QString &name, std::optional<QString> description, std::optional<qint64> supplier) {
    Product p;
    p.id = id;
    p.name = name;
    p.description = std::move(description);
    p.supplierId = supplier;
    return p;
}

Supplier supplier(qint64 id, const QString &name) {
    Supplier s;
    s.id = id;
    s.name = name;
    return s;
}

// The four products sit at positions 0 to 3 under ids 1 to 4, so a filter that returned ids
// instead of positions would fail. Supplier 7 is listed twice, and supplier 9 of the last product
// is not listed at all.
Index fixture() {
    return Index({product(1, QStringLiteral("abc肥料"), std::nullopt, std::nullopt),
                  product(2, QStringLiteral("尿素"), QStringLiteral("含 aBc 成分"), 0),
                  product(3, QStringLiteral("复合肥"), QStringLiteral("a bc"), 7),
                  product(4, QStringLiteral("磷肥"), QString(), 9)},
                 {supplier(7, QStringLiteral("丰收农资")), supplier(7, QStringLiteral("重复")), supplier(8, QStringLiteral("绿源"))});
}

} // namespace

class TstStockReport : public QObject {
    Q_OBJECT

private slots:
    void filter_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<std::optional<qint64>>("supplier");
        QTest::addColumn<QList<int>>("shown");
        const std::optional<qint64> none;
        QTest::newRow("everything") << QString() << none << QList<int>{0, 1, 2, 3};
        // Trimmed and lower-cased to "abc", this meets the name at position 0 and "aBc" in the
        // description at position 1; "a bc" at position 2 stays out because its inner blank is
        // kept.
        QTest::newRow("blanks around, capitals") << QStringLiteral(" ABC ") << none << QList<int>{0, 1};
        QTest::newRow("blank inside counts") << QStringLiteral("a bc") << none << QList<int>{2};
        QTest::newRow("only blanks") << QStringLiteral("   ") << none << QList<int>{0, 1, 2, 3};
        // Position 3 stays out: its supplier 9 is unknown to the index, but it is still an
        // assigned id.
        QTest::newRow("unassigned: absent or 0") << QString() << std::optional<qint64>(kUnassigned) << QList<int>{0, 1};
        QTest::newRow("one supplier") << QString() << std::optional<qint64>(7) << QList<int>{2};
        QTest::newRow("supplier and text") << QStringLiteral("abc") << std::optional<qint64>(kUnassigned) << QList<int>{0, 1};
        QTest::newRow("no match") << QStringLiteral("x").repeated(10000) << none << QList<int>{};
    }
    void filter() {
        QFETCH(QString, search);
        QFETCH(std::optional<qint64>, supplier);
        QTEST(fixture().filter(search, supplier), "shown");
        // A search of blanks alone does not count as filtering, in line with the "only blanks" row
        // that shows everything.
        QCOMPARE(isFiltering(search, supplier), !search.trimmed().isEmpty() || supplier.has_value());
    }

    void supplierNames() {
        const Index index = fixture();
        QCOMPARE(index.supplierName(std::nullopt), QStringLiteral("未分配"));
        // An id of 0 gets the unknown name here although the filter groups it with the unassigned;
        // only an absent id is named "未分配".
        QCOMPARE(index.supplierName(0), QStringLiteral("未知"));
        QCOMPARE(index.supplierName(9), QStringLiteral("未知"));
        // With a duplicate id the first supplier listed gives the name.
        QCOMPARE(index.supplierName(7), QStringLiteral("丰收农资"));
    }

    void tenThousandProducts() {
        QList<Product> products;
        for (int i = 0; i < 10000; ++i)
            products << product(i, QStringLiteral("产品%1").arg(i), QStringLiteral("备注"), std::nullopt);
        const Index index(products, {});
        // Names end at "产品9999", so just one contains that text, and ids starting at 0 equal the
        // positions.
        QCOMPARE(index.filter(QStringLiteral("产品9999"), std::nullopt), QList<int>{9999});
        QCOMPARE(index.filter(QStringLiteral("备注"), std::nullopt).size(), 10000);
    }
};

QTEST_GUILESS_MAIN(TstStockReport)
#include "tst_stock_report.moc"
