// The customer, supplier and employee lists read from a server: the server serves each as one
// unpaged list, so the small first page the list asks for (to show its first rows at once where
// a server serves pages) brings every party, and nothing is read twice.
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "list_screen_fixture.h"
#include "screens/customers/customer_screen.h"
#include "screens/employees/employee_screen.h"
#include "screens/suppliers/supplier_screen.h"
#include "test_support.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

PartyListPage *makePartyList(const QString &collection) {
    if (collection == QLatin1String("customers"))
        return new CustomerScreen;
    if (collection == QLatin1String("suppliers"))
        return new SupplierScreen;
    return new EmployeeScreen;
}

} // namespace

class TstPartyListLoading : public QObject {
    Q_OBJECT
private slots:
    void init() { _fixture.init(); }
    void cleanup() {
        _fixture.cleanup([this] { _ws.reset(); });
    }

    void serverListIsOneRequest_data() {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("count");
        QTest::newRow("customers") << QStringLiteral("customers") << QStringLiteral("共 250 位客户");
        QTest::newRow("suppliers") << QStringLiteral("suppliers") << QStringLiteral("共 250 家供应商");
        QTest::newRow("employees") << QStringLiteral("employees") << QStringLiteral("共 250 位员工");
    }
    void serverListIsOneRequest() {
        QFETCH(QString, collection);
        QFETCH(QString, count);
        _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "stores the parties straight into the fake and counts its requests");
        // More than the small first page holds.
        for (int i = 1; i <= 250; ++i)
            _ws->insertRecord(collection, Json{{"id", i}, {"name", QStringLiteral("名%1").arg(i).toStdString()},
                                               {"created_at", "2024-01-01T08:00:00.000"}});
        _ws->server().clearRequests();
        PartyListPage *screen = _fixture.show(makePartyList(collection));
        _fixture.waitLoaded(screen);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("countLabel"))->text(), count);
        QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/%1/all").arg(collection)).size(), 1);
        QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/") + collection).size(), 0);
    }

private:
    std::unique_ptr<DualModeWorkspace> _ws;
    ListScreenFixture<PartyListPage> _fixture;
};

QTEST_MAIN(TstPartyListLoading)
#include "tst_party_list_loading.moc"
