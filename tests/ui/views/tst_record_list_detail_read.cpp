// The detail a record card opens reads the record as stored now; on a server, which has no read
// of one record, it looks for it where the list showed it, as an edit or a delete does: one
// page of its own (two when records came or went before it), never the smaller pages of a
// search or the whole list, for the newest record and the oldest of a list of several such
// pages; a record deleted since is none after one read of its history. A goods list and a
// money list, each bound to its repository as the application binds it.
#include "record_list_driver.h"
#include "repositories/server_record_find.h"
#include "test_support.h"

#include <QtTest>

namespace {

// More records than four pages of the place search hold: the oldest is on its fourth.
constexpr int kListed = 350;

struct DetailKind {
    const char *collection;
    const char *dateKey;
    Json fields;
};

DetailKind detailKind(const QString &collection) {
    if (collection == QLatin1String("sales"))
        return {"sales", "saleDate", Json{{"productName", "尿素"}, {"quantity", 1.0}, {"totalSalePrice", 10.0}}};
    return {"income", "incomeDate", Json{{"amount", 10.0}, {"discount", 0.0}, {"paymentMethod", "现金"}}};
}

} // namespace

class TstRecordListDetailRead : public QObject, public ListScreenCase {
    Q_OBJECT

    // The list screen of `collection`, loaded, over kListed records stored straight into the
    // fake's store, one a day with the newest last: id i shows at place kListed - i.
    void openListOf(const DetailKind &kind) {
        _ws->addProduct(QStringLiteral("尿素"), 1000);
        const QDate first(2020, 1, 1);
        for (int i = 1; i <= kListed; ++i) {
            Json fields = kind.fields;
            fields["id"] = i;
            fields[kind.dateKey] = JsonUtils::toStd(first.addDays(i).toString(Qt::ISODate));
            fields["created_at"] = "2024-01-01T08:00:00.000";
            _ws->insertRecord(QString::fromLatin1(kind.collection), fields);
        }
        if (QLatin1String(kind.collection) == QLatin1String("sales"))
            _host->push(new GoodsListScreen(GoodsList::sales, _dialogs.opener(), _dialogs.dialog()));
        else
            _host->push(new MoneyListScreen(MoneyList::income, _dialogs.opener(), _dialogs.moneyDialog()));
        _host->waitLoaded();
        // The rows of the last pages are taken in after the loading has ended.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(_host->shownCount(), kListed);
    }

    // The read of the record as stored now of the detail opened last.
    std::optional<DetailRecord> readNowOfLastDetail() {
        if (_dialogs.details.isEmpty() || !_dialogs.details.last().readNow)
            return std::nullopt;
        return await(_dialogs.details.last().readNow());
    }

    // The list pages the read asked for: each must be of the place search's size.
    int placePagesRead(const QString &collection) {
        const QList<FakeRequest> pages = _ws->server().requestsTo("GET", QStringLiteral("/api/") + collection);
        for (const FakeRequest &page : pages)
            if (page.queryValue(QStringLiteral("page_size")) != QString::number(ServerRecordFind::kSpotPageSize))
                return -1;
        return int(pages.size());
    }

private slots:
    void cleanup() { tearDown(); }

    void readsWhereTheListShowsTheRecord_data() {
        QTest::addColumn<QString>("collection");
        QTest::newRow("sales") << QStringLiteral("sales");
        QTest::newRow("income") << QStringLiteral("income");
    }
    void readsWhereTheListShowsTheRecord() {
        QFETCH(QString, collection);
        const DetailKind kind = detailKind(collection);
        setUpWorkspace(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "stores records straight into the fake and counts its requests");
        openListOf(kind);

        // The newest, then the oldest (the place search's fourth page, no narrowing from page 1).
        for (const qint64 id : {qint64(kListed), qint64(1)}) {
            const qsizetype opened = _dialogs.details.size();
            _host->clickCard(id);
            QTRY_COMPARE(_dialogs.details.size(), opened + 1);
            QVERIFY(_dialogs.details.last().readNow);
            _ws->server().clearRequests();
            const std::optional<DetailRecord> now = readNowOfLastDetail();
            QVERIFY2(now, qPrintable(QString::number(id)));
            QCOMPARE(now->data["id"], Json(id));
            QCOMPARE(placePagesRead(collection), 1);
            QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/audit-logs")).size(), 0);
        }

        // Deleted by another member since the list was read: none, not a failure.
        const qint64 deleted = 200;
        _host->clickCard(deleted);
        QTRY_COMPARE(_dialogs.details.size(), 3);
        QVERIFY(_dialogs.details.last().readNow);
        _ws->deleteAsOtherMember(collection, deleted);
        _ws->server().clearRequests();
        QVERIFY(!readNowOfLastDetail());
        const int pages = placePagesRead(collection);
        QVERIFY2(pages >= 1 && pages <= 2, qPrintable(QString::number(pages)));
        QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/audit-logs")).size(), 1);
    }
};

QTEST_MAIN(TstRecordListDetailRead)
#include "tst_record_list_detail_read.moc"
