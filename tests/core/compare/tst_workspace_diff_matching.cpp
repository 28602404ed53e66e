// Matching across identities (a renamed customer, a purchase whose sign changed), its
// equivalence with the repeated best-pair search, and the engine run on a background worker:
// its result, its failure and its cancellation.

#include "models/api_error.h"
#include "test_support.h"
#include "utils/background_work.h"
#include "utils/failure.h"
#include "workspace_diff_fixtures.h"

#include <QCoroFuture>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <memory>
#include <random>
#include <vector>

using namespace diff_fixtures;

namespace {

// The books of a shop whose customer 1 ("A", note "老客户") has `sales` sales, one return and
// one income record; a few other customers' sales around them.
Json shopWithCustomer(const QString &name, const QString &note, int sales) {
    Json data = Json::object();
    data["customers"] = {party(1, name, text(note)), party(2, "李四"), party(3, "王五")};
    data["sales"] = Json::array();
    for (int i = 0; i < sales; ++i)
        data["sales"].push_back(sale(QStringLiteral("产品%1").arg(i % 40), 1, QStringLiteral("2024-%1-%2")
                                         .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                         .arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                                     i % 7 + 1, (i % 7 + 1) * 12.5, QString::number(i)));
    for (int i = 0; i < 20; ++i)
        data["sales"].push_back(sale(QStringLiteral("产品%1").arg(i), i % 2 + 2, "2024-06-01", 1, 12.5));
    data["returns"] = {{{"productName", "产品1"}, {"quantity", 1}, {"customerId", 1}, {"returnDate", "2024-05-03"},
                        {"totalReturnPrice", 12.5}}};
    data["income"] = {{{"incomeDate", "2024-05-04"}, {"customerId", 1}, {"amount", 45}, {"discount", 0},
                       {"paymentMethod", "现金"}}};
    return data;
}

QStringList pairsOf(const Json &table) {
    QStringList pairs;
    for (const Json &e : table["entries"])
        if (e["type"] == "modified")
            pairs << JsonUtils::toQString(e["left"]["产品"].get<std::string>() + ">" + e["right"]["产品"].get<std::string>());
    return pairs;
}

// The repeated best-pair search, literally: in every pass each remaining left row is scored
// against each remaining right row; the best score wins, then the fewest field changes, then
// the earliest left row and the earliest right row; one pair per pass.
//
// The rows are purchases whose type, supplier and date are the same and whose product names
// all differ, so their identity keys sort like their names and every row is a leftover; the
// three fields left (quantity, total, note) are the ones that may match.
struct OracleRow {
    QString name;
    int quantity;
    int total;
    QString note;
};

QStringList oraclePairs(std::vector<OracleRow> left, std::vector<OracleRow> right) {
    QStringList pairs;
    while (!left.empty() && !right.empty()) {
        int best = -1;
        int bestChanges = 1 << 30;
        int bestLeft = -1;
        int bestRight = -1;
        for (size_t i = 0; i < left.size(); ++i) {
            for (size_t j = 0; j < right.size(); ++j) {
                const int matches = (left[i].quantity == right[j].quantity) + (left[i].total == right[j].total)
                                    + (left[i].note == right[j].note);
                const int same = 3 + matches; // type, supplier and date; never the product
                const int diff = 7 - same;
                const int score = same >= 4 ? same * 10 - diff : -1;
                if (score <= 0)
                    continue;
                if (score > best || (score == best && diff < bestChanges)) {
                    best = score;
                    bestChanges = diff;
                    bestLeft = int(i);
                    bestRight = int(j);
                }
            }
        }
        if (bestLeft < 0)
            break;
        pairs << left[size_t(bestLeft)].name + ">" + right[size_t(bestRight)].name;
        left.erase(left.begin() + bestLeft);
        right.erase(right.begin() + bestRight);
    }
    return pairs;
}

Json purchaseRows(const std::vector<OracleRow> &rows) {
    Json list = Json::array();
    for (const OracleRow &r : rows)
        list.push_back(purchase(r.name, 1, "2024-05-01", r.quantity, r.total, r.note));
    return list;
}

} // namespace

class TstWorkspaceDiffMatching : public QObject {
    Q_OBJECT

private slots:
    void renamedCustomerPairsWithItsRecords() {
        const Json left = shopWithCustomer("A", "老客户", 30);
        const Json report = diff(left, shopWithCustomer("B", "老客户", 30));
        const Json &customers = tableOf(report, "customers");
        QCOMPARE(counts(customers), QStringLiteral("0/0/1/2"));
        QCOMPARE(customers["entries"][0]["key"], Json("B"));
        QCOMPARE(dumped(customers["entries"][0]["fieldChanges"]),
                 QStringLiteral(R"([{"field":"名称","left":"A","right":"B"}])"));
        QCOMPARE(counts(tableOf(report, "sales")), QStringLiteral("0/0/30/20"));
        QCOMPARE(counts(tableOf(report, "returns")), QStringLiteral("0/0/1/0"));
        QCOMPARE(counts(tableOf(report, "income")), QStringLiteral("0/0/1/0"));
        // Each sale pairs with its own renamed self: only 客户 changed.
        const Json sales = tableOf(report, "sales");
        for (const Json &e : sales["entries"]) {
            QCOMPARE(e["left"]["备注"], e["right"]["备注"]);
            QCOMPARE(dumped(e["fieldChanges"]), QStringLiteral(R"([{"field":"客户","left":"A","right":"B"}])"));
        }
        // With the note changed as well the customer is another one; its records still pair.
        const Json other = diff(left, shopWithCustomer("B", "新客户", 30));
        QCOMPARE(counts(tableOf(other, "customers")), QStringLiteral("1/1/0/2"));
        QCOMPARE(counts(tableOf(other, "sales")), QStringLiteral("0/0/30/20"));
    }

    void purchaseWhoseSignChangedPairs() {
        const Json suppliers = Json::array({party(1, "甲")});
        const Json report = diff({{"suppliers", suppliers}, {"purchases", Json::array({purchase("种子", 1, "2024-05-01", 5, 50)})}},
                                 {{"suppliers", suppliers}, {"purchases", Json::array({purchase("种子", 1, "2024-05-01", -5, 50)})}});
        const Json &t = tableOf(report, "purchases");
        QCOMPARE(counts(t), QStringLiteral("0/0/1/0"));
        QCOMPARE(t["entries"][0]["key"], Json("采购退货 / 种子 / 2024-05-01 / 甲"));
        QCOMPARE(dumped(t["entries"][0]["fieldChanges"]),
                 QStringLiteral(R"([{"field":"数量","left":5,"right":-5},{"field":"类型","left":"采购进货","right":"采购退货"}])"));
    }

    // Whether two rows of different identities pair, by the number of fields that changed.
    void scoreThresholds_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("paired");
        QTest::newRow("product, 2 of 5 changed")
            << "products" << R"({"name":"A","stock":1,"unit":"袋"})" << R"({"name":"B","stock":2,"unit":"袋"})" << true;
        QTest::newRow("product, 3 of 5 changed")
            << "products" << R"({"name":"A","stock":1,"unit":"袋"})" << R"({"name":"B","stock":2,"unit":"件"})" << false;
        QTest::newRow("purchase, 3 of 7 changed")
            << "purchases" << R"({"productName":"A","quantity":1,"totalPurchasePrice":5,"purchaseDate":"d"})"
            << R"({"productName":"B","quantity":2,"totalPurchasePrice":5,"purchaseDate":"e"})" << true;
        QTest::newRow("purchase, 4 of 7 changed")
            << "purchases" << R"({"productName":"A","quantity":1,"totalPurchasePrice":5,"purchaseDate":"d"})"
            << R"({"productName":"B","quantity":2,"totalPurchasePrice":6,"purchaseDate":"e"})" << false;
        QTest::newRow("sale, 2 of 6 changed")
            << "sales" << R"({"productName":"A","quantity":1,"saleDate":"d"})"
            << R"({"productName":"B","quantity":1,"saleDate":"e"})" << true;
        QTest::newRow("sale, 3 of 6 changed")
            << "sales" << R"({"productName":"A","quantity":1,"saleDate":"d"})"
            << R"({"productName":"B","quantity":2,"saleDate":"e"})" << false;
        QTest::newRow("party, name changed") << "suppliers" << R"({"name":"A","note":"n"})"
                                             << R"({"name":"B","note":"n"})" << true;
        QTest::newRow("party, name and note changed") << "suppliers" << R"({"name":"A","note":"n"})"
                                                      << R"({"name":"B","note":"m"})" << false;
    }
    void scoreThresholds() {
        QFETCH(QString, table);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, paired);
        const QByteArray t = table.toLatin1();
        const Json report = diff({{t.constData(), {JsonUtils::parse(left)}}}, {{t.constData(), {JsonUtils::parse(right)}}});
        QCOMPARE(counts(tableOf(report, t.constData())), paired ? QStringLiteral("0/0/1/0") : QStringLiteral("1/1/0/0"));
    }

    void bestPairsAreTakenFirst() {
        // One left purchase; a right one with two changes (48) and one with one change (59).
        const Json report = diff({{"purchases", Json::array({purchase("L", 1, "d", 1, 5, "n")})}},
                                 {{"purchases", {purchase("R1", 1, "d", 2, 5, "n"), purchase("R2", 1, "d", 1, 5, "n")}}});
        QCOMPARE(pairsOf(tableOf(report, "purchases")), QStringList({"L>R2"}));
        // Full ties: the earliest left leftover, then the earliest right one (leftovers come in
        // identity order, not in the order read).
        const Json tiedLeft = diff({{"purchases", {purchase("L2", 1, "d", 1, 5), purchase("L1", 1, "d", 1, 5)}}},
                                   {{"purchases", Json::array({purchase("R1", 1, "d", 1, 5)})}});
        QCOMPARE(pairsOf(tableOf(tiedLeft, "purchases")), QStringList({"L1>R1"}));
        const Json tiedRight = diff({{"purchases", Json::array({purchase("L1", 1, "d", 1, 5)})}},
                                    {{"purchases", {purchase("R2", 1, "d", 1, 5), purchase("R1", 1, "d", 1, 5)}}});
        QCOMPARE(pairsOf(tableOf(tiedRight, "purchases")), QStringList({"L1>R1"}));
    }

    void pairsEqualThoseOfTheRepeatedSearch() {
        std::mt19937 random(20240501);
        const QString notes[] = {QString(), QStringLiteral("x")};
        int pairsSeen = 0;
        for (int round = 0; round < 400; ++round) {
            auto rows = [&](const char *prefix) {
                std::vector<OracleRow> list;
                const int n = int(random() % 13);
                for (int i = 0; i < n; ++i)
                    list.push_back({QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 2, 10, QLatin1Char('0')),
                                    int(random() % 2) + 1, int(random() % 2) * 10 + 10, notes[random() % 2]});
                return list;
            };
            const std::vector<OracleRow> left = rows("l");
            const std::vector<OracleRow> right = rows("r");
            const Json report = diff({{"suppliers", Json::array({party(1, "甲")})}, {"purchases", purchaseRows(left)}},
                                     {{"suppliers", Json::array({party(1, "甲")})}, {"purchases", purchaseRows(right)}});
            const QStringList expected = oraclePairs(left, right);
            QCOMPARE(pairsOf(tableOf(report, "purchases")), expected);
            pairsSeen += int(expected.size());
        }
        QVERIFY(pairsSeen > 1000);
    }

    void runsOnTheWorkerWithItsOwnCopy() {
        const Json input = {{"leftData", shopWithCustomer("A", "老客户", 1000)},
                            {"rightData", shopWithCustomer("B", "老客户", 1000)}};
        const Json before = input;
        auto thread = std::make_shared<QThread *>(nullptr);
        const Json report = await(runInBackground(input, [thread](const Json &in) {
            *thread = QThread::currentThread();
            return buildWorkspaceDiffReport(in, fixedClock());
        }));
        QVERIFY(*thread && *thread != QThread::currentThread());
        QCOMPARE(input, before);
        const Json &sales = tableOf(report, "sales");
        QCOMPARE(counts(sales), QStringLiteral("0/0/1000/20"));
        QCOMPARE(sales["entries"].size(), size_t(300));
        QCOMPARE(sales["omittedEntries"], Json(700));
        QCOMPARE(report, buildWorkspaceDiffReport(input, fixedClock()));
    }

    void failureReachesTheAwaitingSide() {
        Json left = shopWithCustomer("A", "老客户", 3);
        left["sales"][1]["quantity"] = "NaN";
        const Json input = {{"leftData", left}, {"rightData", shopWithCustomer("A", "老客户", 3)}};
        const ApiError error = errorOf(
            runInBackground(input, [](const Json &in) { return buildWorkspaceDiffReport(in, fixedClock()); }));
        QVERIFY(error.isRaisedByApplication());
        QCOMPARE(QStringLiteral("对比失败：") + failureTextForm(error),
                 QStringLiteral("对比失败：数据中含有非有限数值（NaN 或无穷大），无法对比"));
    }

    void cancelledRunGivesNoReport() {
        // Every sale of the renamed customer is alike, so every pair of them is a candidate:
        // long enough a run to be cancelled while it works.
        auto alike = [](const QString &name) {
            Json data = shopWithCustomer(name, "老客户", 0);
            for (int i = 0; i < 3000; ++i)
                data["sales"].push_back(sale("种子", 1, "2024-05-01", 1, 12.5));
            return data;
        };
        const Json input = {{"leftData", alike("A")}, {"rightData", alike("B")}};
        const Json before = input;
        CancelFlag cancel;
        auto started = std::make_shared<QSemaphore>();
        QCoro::Task<Json> report = runInBackground(input, [cancel, started](const Json &in) {
            started->release();
            return buildWorkspaceDiffReport(in, fixedClock(), cancel);
        });
        started->acquire();
        cancel.cancel();
        errorOf<WorkCancelled>(std::move(report));
        QCOMPARE(input, before);

        // A flag set before the run starts stops it as well.
        CancelFlag early;
        early.cancel();
        QVERIFY_THROWS_EXCEPTION(WorkCancelled, buildWorkspaceDiffReport(input, fixedClock(), early));
    }
};

QTEST_GUILESS_MAIN(TstWorkspaceDiffMatching)
#include "tst_workspace_diff_matching.moc"
