// readAllPages over a scripted page reader (which pages it asks for, what it keeps, how a
// failure ends it, what ends it without a page count, how many pages it has in flight, what it
// reports on the way, a small first page before the large ones) and over the sales repository in both storage modes and against server
// answers that name their page count otherwise or not at all.
#include "utils/read_all_pages.h"

#include "dual_mode_workspace.h"
#include "repositories/goods_records/sale_repository.h"
#include "source_files.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QtTest>

#include <limits>

#include <QCoroTimer>

namespace {

struct Rec {
    qint64 id = 0;
};

struct Coded {
    QString code;
};

// One scripted page: the ids it holds and the "total_pages" it reports.
struct ScriptPage {
    QList<qint64> ids;
    int totalPages = 0;
};
using Script = QList<ScriptPage>;

// Serves the script; asking for a page beyond it fails the test.
struct ScriptedReader {
    Script script;
    int total = 0;
    QList<int> asked;
    std::optional<int> failingPage;

    QCoro::Task<PaginatedResponse<Rec>> read(int page) {
        asked.append(page);
        if (failingPage == page)
            throw ApiError(QStringLiteral("第%1页失败").arg(page), QStringLiteral("SERVER_ERROR"));
        if (page < 1 || page > script.size())
            throw ApiError(QStringLiteral("不存在的页"));
        PaginatedResponse<Rec> p;
        for (qint64 id : script[page - 1].ids)
            p.items.append(Rec{id});
        p.total = total;
        p.page = page;
        p.totalPages = script[page - 1].totalPages;
        co_return p;
    }
};

QList<qint64> idsOf(const QList<Rec> &items) {
    QList<qint64> ids;
    for (const Rec &r : items)
        ids.append(r.id);
    return ids;
}

// A list in memory served by page and page size, as a server that may serve smaller pages than
// asked for (and say so), may have records added before the large pages are read, and may lose
// one from them.
struct SizedList {
    QList<qint64> ids;
    int largestPage = 0; // 0: as large as asked
    QList<qint64> addedAfterFirst;
    std::optional<qint64> lostFromLater;
    QList<std::pair<int, int>> asked;

    QCoro::Task<PaginatedResponse<Rec>> read(int page, int size) {
        QList<qint64> list = ids;
        if (!asked.isEmpty()) {
            list = addedAfterFirst + list;
            if (lostFromLater)
                list.removeOne(*lostFromLater);
        }
        asked.append({page, size});
        const int served = largestPage > 0 ? std::min(size, largestPage) : size;
        PaginatedResponse<Rec> p;
        for (qint64 id : list.mid(qsizetype(page - 1) * served, served))
            p.items.append(Rec{id});
        // What the list holds now, as the server counts it (a lost record still counted).
        p.total = int(list.size() + (asked.size() > 1 && lostFromLater ? 1 : 0));
        p.page = page;
        p.pageSize = served;
        p.totalPages = pageCount(p.total, served);
        co_return p;
    }
};

QList<qint64> idRange(qint64 from, qint64 to) {
    QList<qint64> ids;
    for (qint64 id = from; id <= to; ++id)
        ids << id;
    return ids;
}

using Asked = QList<std::pair<int, int>>;

} // namespace

Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(Asked)

class TstReadAllPages : public QObject {
    Q_OBJECT
private slots:
    void pages_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<QList<qint64>>("ids");
        // Page size 2 throughout. Pages up to the count a page names are asked for together,
        // so a page that ends the read early may have had later ones asked for (and dropped).
        QTest::newRow("nothing") << Script{{{}, 0}} << 0 << QList<int>{1} << QList<qint64>{};
        QTest::newRow("one short page") << Script{{{7}, 1}} << 1 << QList<int>{1} << QList<qint64>{7};
        QTest::newRow("full pages up to total_pages")
            << Script{{{1, 2}, 3}, {{3, 4}, 3}, {{5, 6}, 3}} << 6 << QList<int>{1, 2, 3} << QList<qint64>{1, 2, 3, 4, 5, 6};
        QTest::newRow("short page ends before total_pages")
            << Script{{{1, 2}, 5}, {{3}, 5}} << 3 << QList<int>{1, 2, 3, 4, 5} << QList<qint64>{1, 2, 3};
        QTest::newRow("empty page ends") << Script{{{1, 2}, 4}, {{}, 4}} << 2 << QList<int>{1, 2, 3, 4} << QList<qint64>{1, 2};
        QTest::newRow("total_pages of the last page read wins")
            << Script{{{1, 2}, 1}} << 2 << QList<int>{1} << QList<qint64>{1, 2};
        QTest::newRow("pages added while reading")
            << Script{{{1, 2}, 2}, {{3, 4}, 3}, {{5}, 3}} << 5 << QList<int>{1, 2, 3} << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("id met twice kept once, first place")
            << Script{{{9, 8}, 3}, {{8, 7}, 3}, {{7, 9}, 3}} << 3 << QList<int>{1, 2, 3} << QList<qint64>{9, 8, 7};
        // Without a page count (missing or 0) full pages go on: up to "total" rows when given,
        // else to a short or empty page.
        QTest::newRow("no page count, on to total")
            << Script{{{1, 2}, 0}, {{3, 4}, 0}, {{5, 6}, 0}} << 4 << QList<int>{1, 2} << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("no page count, a total not met by whole pages")
            << Script{{{1, 2}, 0}, {{3, 4}, 0}, {{5}, 0}} << 5 << QList<int>{1, 2, 3} << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("no page count nor total, on to a short page")
            << Script{{{1, 2}, 0}, {{3, 4}, 0}, {{5}, 0}} << 0 << QList<int>{1, 2, 3} << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("no page count nor total, on to an empty page")
            << Script{{{1, 2}, 0}, {{3, 4}, 0}, {{}, 0}} << 0 << QList<int>{1, 2, 3} << QList<qint64>{1, 2, 3, 4};
        // A full page of records met before that is the last the pages named ends the read whole.
        QTest::newRow("the last page named repeats, without total")
            << Script{{{1, 2}, 2}, {{2, 1}, 2}} << 0 << QList<int>{1, 2} << QList<qint64>{1, 2};
        QTest::newRow("a page partly met before goes on")
            << Script{{{1, 2}, 0}, {{2, 3}, 0}, {{4}, 0}} << 0 << QList<int>{1, 2, 3} << QList<qint64>{1, 2, 3, 4};
    }

    void pages() {
        QFETCH(Script, script);
        QFETCH(int, total);
        QFETCH(QList<int>, asked);
        QFETCH(QList<qint64>, ids);
        ScriptedReader reader{script, total};
        auto readPage = [&reader](int page) { return reader.read(page); };
        const AllRecords<Rec> all = await(readAllPages(readPage, 2));
        QCOMPARE(reader.asked, asked);
        QCOMPARE(idsOf(all.items), ids);
        QCOMPARE(all.total, total);
    }

    // A full page that brings nothing new before the end the pages named fails the read, stated
    // total or not: a server that ignores "page" serves page 1 again, and its first page would
    // pass for the whole list. Pages are asked for one after another without a count, several
    // at a time with one; a page asked for beyond the repeated one is dropped.
    void repeatedPageFailsTheRead_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("failure");
        const QString page2 = QStringLiteral("数据读取不完整：第 2 页的记录都已在之前的页中读到，无法确认已读取全部记录");
        QTest::newRow("no count nor total") << Script{{{1, 2}, 0}, {{1, 2}, 0}, {{1, 2}, 0}} << 0 << page2;
        QTest::newRow("a count, no total") << Script{{{1, 2}, 3}, {{2, 1}, 3}, {{5, 6}, 3}} << 0 << page2;
        QTest::newRow("a later page of records from two pages")
            << Script{{{1, 2}, 0}, {{3, 4}, 0}, {{4, 1}, 0}, {{5}, 0}} << 0
            << QStringLiteral("数据读取不完整：第 3 页的记录都已在之前的页中读到，无法确认已读取全部记录");
        // With a total stated, the count of what is missing says more.
        QTest::newRow("a total") << Script{{{1, 2}, 0}, {{1, 2}, 0}, {{1, 2}, 0}} << 5
                                 << QStringLiteral("数据读取不完整：共 5 条记录，只读取到 2 条");
    }
    void repeatedPageFailsTheRead() {
        QFETCH(Script, script);
        QFETCH(int, total);
        QFETCH(QString, failure);
        ScriptedReader reader{script, total};
        auto readPage = [&reader](int page) { return reader.read(page); };
        try {
            await(readAllPages(readPage, 2));
            QFAIL("the read succeeded");
        } catch (const ApiError &e) {
            QCOMPARE(e.message, failure);
            QCOMPARE(e.errorCode, QStringLiteral("INCOMPLETE_READ"));
        }
        // A read its progress stopped on that page has not ended: it keeps what it holds.
        int pages = 0;
        auto stopOnSecond = [&pages](const AllRecords<Rec> &) { return ++pages < 2; };
        ScriptedReader again{script, 0};
        auto readAgain = [&again](int page) { return again.read(page); };
        await(readAllPagesWithProgress(readAgain, 2, stopOnSecond));
        QCOMPARE(pages, 2);
    }

    // A whole read that ends with fewer distinct records than the stated total fails, saying how
    // many of how many it read: a server that ignores "page", one that serves smaller pages
    // than asked for (followed when it says so in "page_size", and the read is then whole), an
    // empty page before the end, a page one row short, and a total beyond any real list.
    void shortReads_data() {
        QTest::addColumn<int>("statedPageSize"); // 0: the page size asked for (4)
        QTest::addColumn<bool>("ignoresPage");
        QTest::addColumn<QList<int>>("pageLengths"); // rows served on pages 1, 2 ...
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("failure"); // empty: the read is whole
        QTest::newRow("page ignored") << 0 << true << QList<int>{4, 4, 4} << 12
                                      << QStringLiteral("数据读取不完整：共 12 条记录，只读取到 4 条");
        QTest::newRow("smaller pages, said") << 2 << false << QList<int>{2, 2, 2, 2, 2, 1} << 11 << QString();
        QTest::newRow("smaller pages, not said") << 0 << false << QList<int>{2, 2, 2, 2, 2, 1} << 11
                                                 << QStringLiteral("数据读取不完整：共 11 条记录，只读取到 2 条");
        QTest::newRow("empty page 2") << 0 << false << QList<int>{4, 0, 4} << 12
                                      << QStringLiteral("数据读取不完整：共 12 条记录，只读取到 4 条");
        QTest::newRow("page 2 one row short") << 0 << false << QList<int>{4, 3, 4} << 12
                                              << QStringLiteral("数据读取不完整：共 12 条记录，只读取到 7 条");
        QTest::newRow("a total far beyond the rows") << 0 << false << QList<int>{4, 1} << 1000000
                                                     << QStringLiteral("数据读取不完整：共 1000000 条记录，只读取到 5 条");
    }

    void shortReads() {
        QFETCH(int, statedPageSize);
        QFETCH(bool, ignoresPage);
        QFETCH(QList<int>, pageLengths);
        QFETCH(int, total);
        QFETCH(QString, failure);
        auto readPage = [&](int page) -> QCoro::Task<PaginatedResponse<Rec>> {
            const int served = ignoresPage ? 1 : page;
            PaginatedResponse<Rec> p;
            const int size = statedPageSize > 0 ? statedPageSize : 4;
            for (int i = 0; i < pageLengths.value(served - 1); ++i)
                p.items.append(Rec{qint64(served - 1) * size + i + 1});
            p.total = total;
            p.page = served;
            p.pageSize = size;
            co_return p;
        };
        try {
            const AllRecords<Rec> all = await(readAllPages(readPage, 4));
            QVERIFY2(failure.isEmpty(), "the read succeeded");
            QCOMPARE(all.items.size(), total);
        } catch (const ApiError &e) {
            QCOMPARE(e.message, failure);
            QCOMPARE(e.errorCode, QStringLiteral("INCOMPLETE_READ"));
        }
    }

    // A server that serves full pages of fresh records without end (a page count of a billion)
    // never keeps the read going: it fails once it passes the total the first page stated (a
    // page to spare), once it passes the bound when no total is stated, and at once when the
    // stated total is past the bound. Nothing read is handed back.
    void endlessPagerFails_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("mostPagesAsked");
        QTest::newRow("stated total") << 1234 << QStringLiteral("服务器返回的记录多于其声明的总数（1234 条），已停止读取")
                                      << 3 + kPagesInFlight;
        QTest::newRow("no total") << 0 << QStringLiteral("服务器返回的记录超过 1000000 条，已停止读取")
                                  << int(kMostRecordsPerRead / 1000) + 1 + kPagesInFlight;
        QTest::newRow("total past the bound") << 1000000000 << QStringLiteral("服务器声明的记录数（1000000000 条）超出可读取的范围")
                                              << 1;
    }
    void endlessPagerFails() {
        QFETCH(int, total);
        QFETCH(QString, failure);
        QFETCH(int, mostPagesAsked);
        int asked = 0;
        auto readPage = [&asked, total](int page) -> QCoro::Task<PaginatedResponse<Rec>> {
            ++asked;
            PaginatedResponse<Rec> p;
            p.items.reserve(1000);
            for (int i = 0; i < 1000; ++i)
                p.items.append(Rec{qint64(page) * 1000 + i});
            p.total = total;
            p.page = page;
            p.pageSize = 1000;
            p.totalPages = 1000000000;
            co_return p;
        };
        try {
            await(readAllPages(readPage, 1000));
            QFAIL("an endless read succeeded");
        } catch (const ApiError &e) {
            QCOMPARE(e.message, failure);
            QCOMPARE(e.errorCode, QStringLiteral("ENDLESS_READ"));
        }
        QVERIFY2(asked <= mostPagesAsked, qPrintable(QString::number(asked)));
    }

    void failureOfAnyPageFailsTheWholeRead() {
        for (int failing : {1, 2, 3}) {
            ScriptedReader reader{Script{{{1, 2}, 3}, {{3, 4}, 3}, {{5}, 3}}, 5, {}, failing};
            auto readPage = [&reader](int page) { return reader.read(page); };
            try {
                await(readAllPages(readPage, 2));
                QFAIL("the read succeeded");
            } catch (const ApiError &e) {
                QCOMPARE(e.message, QStringLiteral("第%1页失败").arg(failing));
                QCOMPARE(e.errorCode, QStringLiteral("SERVER_ERROR"));
            }
            QVERIFY(reader.asked.contains(failing));
        }
    }

    // Answers that come back out of turn (the later the page, the sooner its answer) are
    // still taken in page order; never more than four pages are asked for at once, and the
    // progress sees every page's records as they are taken.
    void pagesInFlightTakenInOrder() {
        int inFlight = 0, mostInFlight = 0;
        auto readPage = [&inFlight, &mostInFlight](int page) -> QCoro::Task<PaginatedResponse<Rec>> {
            mostInFlight = std::max(mostInFlight, ++inFlight);
            for (int turn = page; turn < 10; ++turn)
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            --inFlight;
            PaginatedResponse<Rec> p;
            p.items = {Rec{page * 10}, Rec{page * 10 + 1}};
            p.total = 20;
            p.totalPages = 10;
            co_return p;
        };
        QList<qsizetype> seen;
        auto onPage = [&seen](const AllRecords<Rec> &soFar) {
            seen << soFar.items.size();
            return true;
        };
        const AllRecords<Rec> all = await(readAllPagesWithProgress(readPage, 2, onPage));
        QList<qint64> ids;
        for (int page = 1; page <= 10; ++page)
            ids << page * 10 << page * 10 + 1;
        QCOMPARE(idsOf(all.items), ids);
        QCOMPARE(mostInFlight, kPagesInFlight);
        QCOMPARE(seen, (QList<qsizetype>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
    }

    // A progress that says stop ends the read with what it holds; the pages already asked for
    // are waited for, a failure among them dropped.
    void progressEndsTheRead() {
        ScriptedReader reader{Script{{{1, 2}, 6}, {{3, 4}, 6}, {{5, 6}, 6}, {{7, 8}, 6}, {{9, 10}, 6}, {{11, 12}, 6}}, 12, {}, 4};
        auto readPage = [&reader](int page) { return reader.read(page); };
        auto onPage = [](const AllRecords<Rec> &soFar) { return soFar.items.size() < 4; };
        const AllRecords<Rec> all = await(readAllPagesWithProgress(readPage, 2, onPage));
        QCOMPARE(idsOf(all.items), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(reader.asked, (QList<int>{1, 2, 3, 4, 5}));
    }

    // A list shown as it comes in: page 1 of the small size first, reported on its own, then
    // the list from page 1 again in large pages, its records kept once and the stated total
    // still the test of a whole read. Small pages of 5, large ones of 20.
    void smallFirstPageThenLargePages_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("largestPage");
        QTest::addColumn<QList<qint64>>("addedAfterFirst");
        QTest::addColumn<Asked>("asked");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("held whole by the small page") << 3 << 0 << QList<qint64>{} << Asked{{1, 5}} << idRange(1, 3);
        QTest::newRow("exactly the small page") << 5 << 0 << QList<qint64>{} << Asked{{1, 5}} << idRange(1, 5);
        QTest::newRow("then large pages, several at once")
            << 45 << 0 << QList<qint64>{} << Asked{{1, 5}, {1, 20}, {2, 20}, {3, 20}} << idRange(1, 45);
        QTest::newRow("a server's pages of the small size")
            << 12 << 5 << QList<qint64>{} << Asked{{1, 5}, {1, 20}, {2, 20}, {3, 20}} << idRange(1, 12);
        QTest::newRow("a server's pages smaller than the small one")
            << 8 << 3 << QList<qint64>{} << Asked{{1, 5}, {2, 20}, {3, 20}} << idRange(1, 8);
        QTest::newRow("a server's pages between the two")
            << 25 << 10 << QList<qint64>{} << Asked{{1, 5}, {1, 20}, {2, 20}, {3, 20}} << idRange(1, 25);
        QTest::newRow("records added before the large pages")
            << 30 << 0 << QList<qint64>{101, 102} << Asked{{1, 5}, {1, 20}, {2, 20}}
            << idRange(1, 5) + QList<qint64>{101, 102} + idRange(6, 30);
    }
    void smallFirstPageThenLargePages() {
        QFETCH(int, count);
        QFETCH(int, largestPage);
        QFETCH(QList<qint64>, addedAfterFirst);
        QFETCH(Asked, asked);
        QFETCH(QList<qint64>, ids);
        SizedList list{idRange(1, count), largestPage, addedAfterFirst, std::nullopt, {}};
        auto readPage = [&list](int page, int size) { return list.read(page, size); };
        QList<qsizetype> reported;
        auto onPage = [&reported](const AllRecords<Rec> &soFar) {
            reported << soFar.items.size();
            return true;
        };
        const AllRecords<Rec> all = await(readAllPagesShowingFirst(readPage, 5, 20, onPage));
        QCOMPARE(list.asked, asked);
        QCOMPARE(idsOf(all.items), ids);
        QCOMPARE(all.total, int(ids.size()));
        QCOMPARE(reported.first(), qsizetype(std::min(count, largestPage > 0 ? std::min(5, largestPage) : 5)));
        QCOMPARE(reported.last(), ids.size());

        // A record the large pages lost, still counted: never a shorter success.
        SizedList losing{idRange(1, count), largestPage, addedAfterFirst, qint64(count), {}};
        auto readLosing = [&losing](int page, int size) { return losing.read(page, size); };
        if (count > 5)
            QCOMPARE(errorOf(readAllPagesShowingFirst(readLosing, 5, 20, onPage)).errorCode, QStringLiteral("INCOMPLETE_READ"));
    }

    void idTakenByACallable() {
        auto readPage = [](int page) -> QCoro::Task<PaginatedResponse<Coded>> {
            PaginatedResponse<Coded> p;
            p.items = page == 1 ? QList<Coded>{{QStringLiteral("a")}, {QStringLiteral("b")}}
                                : QList<Coded>{{QStringLiteral("b")}, {QStringLiteral("c")}};
            p.total = 3;
            p.totalPages = 2;
            co_return p;
        };
        auto code = [](const Coded &c) { return c.code; };
        const AllRecords<Coded> all = await(readAllPages(readPage, 2, code));
        QStringList codes;
        for (const Coded &c : all.items)
            codes << c.code;
        QCOMPARE(codes, QStringList({"a", "b", "c"}));
    }

    void salesOfBothStorageModes_data() { addStorageModes(); }
    void salesOfBothStorageModes() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        QSet<qint64> stored;
        for (int i = 0; i < 5; ++i) {
            Json sale = Json::object();
            sale["productName"] = "尿素";
            sale["quantity"] = i + 1;
            sale["saleDate"] = JsonUtils::toStd(QStringLiteral("2024-03-0%1").arg(i + 1));
            stored.insert(ws.insertRecord(QStringLiteral("sales"), sale));
        }
        SaleRepository repo;
        auto readPage = [&repo](int page) { return repo.getSales(page, 2); };
        const AllRecords<Sale> all = await(readAllPages(readPage, 2));
        QCOMPARE(all.total, 5);
        QCOMPARE(all.items.size(), 5);
        QSet<qint64> read;
        for (const Sale &s : all.items)
            read.insert(s.id);
        QCOMPARE(read, stored);
        if (serverChoicesKnown(ws, "the list's order, newest first across pages")) {
            QCOMPARE(all.items.first().saleDate, QStringLiteral("2024-03-05"));
            QCOMPARE(all.items.last().saleDate, QStringLiteral("2024-03-01"));
        }
    }

    // The list endpoints may name the page count "totalPages", or leave it out: every sale is
    // still read, never the first page only.
    void serverPagesWithoutTotalPagesKey_data() {
        QTest::addColumn<QByteArray>("countKey");
        QTest::addColumn<bool>("withTotal");
        QTest::newRow("totalPages") << QByteArray("totalPages") << true;
        QTest::newRow("no page count") << QByteArray() << true;
        QTest::newRow("neither page count nor total") << QByteArray() << false;
    }
    void serverPagesWithoutTotalPagesKey() {
        QFETCH(QByteArray, countKey);
        QFETCH(bool, withTotal);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the list's answers");
        QList<qint64> stored;
        for (int i = 0; i < 5; ++i)
            stored.prepend(ws.insertRecord(QStringLiteral("sales"), Json{{"productName", "尿素"}, {"quantity", i + 1}}));
        const auto &rows = ws.server().state().records["sales"][ws.workspaceId()];
        for (int page = 1; page <= 3; ++page) {
            FakeJson items = FakeJson::array();
            for (int i = (page - 1) * 2; i < qMin(page * 2, 5); ++i)
                items.push_back(rows.value(stored[i]));
            FakeJson data{{"items", items}, {"page", page}, {"pageSize", 2}};
            if (withTotal)
                data["total"] = 5;
            if (!countKey.isEmpty())
                data[countKey.toStdString()] = 3;
            ws.server().scriptWhen("GET", QStringLiteral("/api/sales"), QUrlQuery{{"page", QString::number(page)}},
                                   FakeReply::ok(data));
        }
        SaleRepository repo;
        auto readPage = [&repo](int page) { return repo.getSales(page, 2); };
        const AllRecords<Sale> all = await(readAllPages(readPage, 2));
        QList<qint64> read;
        for (const Sale &s : all.items)
            read.append(s.id);
        QCOMPARE(read, stored);
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 3);
    }

    // A page's records are made in the type its caller wants where the page is read (on the
    // database worker, or with the server's answer): a page awaited and then converted record
    // by record runs that work on the UI thread, once per page of a whole read. The sweep finds
    // a coroutine of pages of one type that awaits a page of another.
    void noPageIsConvertedAfterItCame() {
        const QStringList planted = pagesConvertedAfterTheyCame({{QStringLiteral("src/planted.cpp"),
                                                                  QStringLiteral("QCoro::Task<PaginatedResponse<Sale>> Repo::sales() {\n"
                                                                                 "    PaginatedResponse<Json> page = co_await read();\n"
                                                                                 "}\n"
                                                                                 "QCoro::Task<PaginatedResponse<Json>> Repo::raw() {\n"
                                                                                 "    PaginatedResponse<Json> page = co_await read();\n"
                                                                                 "}\n")}});
        QCOMPARE(planted, QStringList{QStringLiteral("src/planted.cpp:2: pages of Sale made from pages of Json")});

        const QList<SourceFile> tree = sourceFiles({QStringLiteral("src")}, {QStringLiteral(".cpp"), QStringLiteral(".h")});
        QVERIFY2(tree.size() > 300, qPrintable(sourceRoot())); // the tree was found
        const QStringList found = pagesConvertedAfterTheyCame(tree);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A whole list is read through readAllPages alone: a loop of its own over page numbers
    // would have to repeat every rule of a whole read (no page count, a repeated page, a
    // stated total not met) and has missed some before.
    void noPageLoopButTheOneReader() {
        const QStringList planted = pageLoops({{QStringLiteral("src/planted.cpp"),
                                                QStringLiteral("void a() {\n"
                                                               "    for (int page = 1;; ++page)\n"
                                                               "        co_await read(page);\n"
                                                               "}\n")}});
        QCOMPARE(planted, QStringList{QStringLiteral("src/planted.cpp:2")});
        const QStringList found = pageLoops(sourceFiles({QStringLiteral("src")}, {QStringLiteral(".cpp"), QStringLiteral(".h")}));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

private:
    // Each loop that counts page numbers up, outside the one page reader, as "path:line".
    static QStringList pageLoops(const QList<SourceFile> &files) {
        const QRegularExpression loop(QStringLiteral(R"(for\s*\(\s*int\s+page\b|\+\+\s*page\b|\bpage\s*(\+\+|\+=))"));
        QStringList found;
        for (const SourceFile &file : files) {
            if (file.path == QStringLiteral("src/core/utils/read_all_pages.h"))
                continue;
            const QString code = file.codeText();
            for (auto it = loop.globalMatch(code); it.hasNext();)
                found << file.where(it.next().capturedStart());
        }
        found.removeDuplicates();
        return found;
    }

    // Each page awaited in a coroutine of pages of another type, as "path:line: what".
    static QStringList pagesConvertedAfterTheyCame(const QList<SourceFile> &files) {
        const QRegularExpression pageTask(QStringLiteral(R"(QCoro::Task<PaginatedResponse<(\w+)>>\s+[\w:]+\s*\()"));
        const QRegularExpression awaitedPage(QStringLiteral(R"(PaginatedResponse<(\w+)>\s+\w+\s*=\s*co_await)"));
        QStringList found;
        for (const SourceFile &file : files) {
            for (auto awaits = awaitedPage.globalMatch(file.text); awaits.hasNext();) {
                const QRegularExpressionMatch awaited = awaits.next();
                // The page type of the coroutine it is in: the last one declared before it.
                QString returned;
                for (auto tasks = pageTask.globalMatch(file.text.left(awaited.capturedStart())); tasks.hasNext();)
                    returned = tasks.next().captured(1);
                if (!returned.isEmpty() && returned != awaited.captured(1))
                    found << file.where(awaited.capturedStart()) +
                                 QStringLiteral(": pages of %1 made from pages of %2").arg(returned, awaited.captured(1));
            }
        }
        return found;
    }
};

QTEST_GUILESS_MAIN(TstReadAllPages)
#include "tst_read_all_pages.moc"
