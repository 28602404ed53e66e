// What an export writes is one complete load: while a screen that exports its list runs its
// first load, its export button is off and a click on it opens no export; once the load is in,
// the file holds every record, the one on the last page too. (A later load keeps the rows on
// screen, and an export then writes them as loaded: the screens' own tests show that.) The
// server holds back the first read of the sales, so the screens are caught mid-load.
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_records_screen.h"
#include "screens/reports/financial_statistics_screen.h"
#include "screens/reports/sales_income_analysis_screen.h"
#include "statement_fixture.h"

#include <QDialog>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace StatementFixture;

namespace {

constexpr qint64 kCustomer = 7;

qint64 nextId = 1000;
Json saleFields(const char *date, double total, qint64 customer) {
    return {{"productName", "尿素"}, {"quantity", 2.0}, {"customerId", customer}, {"saleDate", date}, {"totalSalePrice", total}};
}
// Straight into the store, of a fixed id.
void sale(DualModeWorkspace &ws, const char *date, double total, qint64 customer) {
    Json fields = saleFields(date, total, customer);
    fields["id"] = ++nextId;
    ws.insertRecord(QStringLiteral("sales"), fields);
}

// A screen that exports what it loaded, and whether it is still loading.
struct Opened {
    QWidget *screen = nullptr;
    std::function<bool()> isLoading;
};

template <typename Screen>
Opened opened(Screen *screen) {
    return {screen, [screen] { return screen->isLoading(); }};
}

using Opener = std::function<Opened(QWidget *window)>;

bool exportSheetShown(QWidget *window) {
    for (QDialog *dialog : window->findChildren<QDialog *>(QStringLiteral("exportFormatSheet")))
        if (dialog->isVisible())
            return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Opener)

class TstExportWaitsForLoad : public QObject {
    Q_OBJECT
private slots:
    void init() {
        _window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    void cleanup() {
        _window.reset();
        resetEnvironment();
    }

    void notOfferedWhileLoading_data() {
        QTest::addColumn<Opener>("open");
        QTest::newRow("statement") << Opener([](QWidget *window) {
            return opened(new CustomerDetailScreen(kCustomer, QStringLiteral("王五"), fixedClock(), {}, window));
        });
        QTest::newRow("customer records") << Opener([](QWidget *window) {
            return opened(new CustomerRecordsScreen(kCustomer, QStringLiteral("王五"), fixedClock(), {}, window));
        });
        QTest::newRow("financial statistics") << Opener([](QWidget *window) {
            return opened(new FinancialStatisticsScreen(fixedClock(), {}, window));
        });
        QTest::newRow("party analysis") << Opener([](QWidget *window) {
            return opened(new SalesIncomeAnalysisScreen(ListScreenOpener::standard(), fixedClock(), window));
        });
    }
    void notOfferedWhileLoading() {
        QFETCH(Opener, open);
        DualModeWorkspace ws(StorageMode::Server, TestServer::OwnFake);
        sale(ws, "2024-05-10", 120, kCustomer);
        ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(300));
        const Opened screen = open(_window.get());
        _window->layout()->addWidget(screen.screen);
        screen.screen->show();
        auto *exportButton = screen.screen->findChild<QToolButton *>(QStringLiteral("exportButton"));
        QVERIFY(exportButton);
        QVERIFY(screen.isLoading());
        QVERIFY(!exportButton->isEnabled());
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!exportSheetShown(_window.get()));

        QTRY_VERIFY(!screen.isLoading());
        QVERIFY(exportButton->isEnabled());
    }

    // Once the statement's load is in, the file holds the customer's sale on the last page.
    // The customers and sales are made through the API, which hands out the ids: the case
    // follows the suite's server.
    void statementExportHoldsTheLastPage() {
        DualModeWorkspace ws(StorageMode::Server);
        const qint64 wang = ws.addParty(QStringLiteral("customers"), QStringLiteral("王五"));
        const qint64 zhao = ws.addParty(QStringLiteral("customers"), QStringLiteral("赵六"));
        ws.addProduct(QStringLiteral("尿素"), 1000);
        const auto made = [&ws](const char *date, double total, qint64 customer) {
            ws.insertRecord(QStringLiteral("sales"), saleFields(date, total, customer));
        };
        const auto smallPages = storePastOnePage(ws, [&] { made("2024-05-10", 1, zhao); });
        made("2020-01-01", 77, wang); // the oldest: listed last, on page 2
        // Held back on the fake; any server's answer comes on a later turn of the event loop.
        if (ws.hasFakeServer())
            ws.server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(300));
        auto *screen = new CustomerDetailScreen(wang, QStringLiteral("王五"), fixedClock(), {}, _window.get());
        _window->layout()->addWidget(screen);
        screen->show();
        QVERIFY(screen->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 30000);
        SharedFile shared;
        shareExport(_window.get(), screen, shared);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(shared.text.contains(QStringLiteral("\r\n2020-01-01,销售,尿素,2,")));
    }

private:
    std::unique_ptr<QWidget> _window;
};

QTEST_MAIN(TstExportWaitsForLoad)
#include "tst_export_waits_for_load.moc"
