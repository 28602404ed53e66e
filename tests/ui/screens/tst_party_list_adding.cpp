// The customer, supplier and employee lists while an add is being written: the add button is off
// and a press starts no second dialog or POST; once the write has ended the button is back on.
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "list_screen_fixture.h"
#include "party_list_driver.h"
#include "screens/customers/customer_screen.h"
#include "screens/employees/employee_screen.h"
#include "screens/suppliers/supplier_screen.h"
#include "test_support.h"

#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Picks the screen by collection name; a name other than "customers" or "suppliers" gives the
// employee list. The pointer to member tells scriptedPartyOpeners() which opener of the defaults
// the script answers for.
PartyListPage *makeList(const QString &collection, std::shared_ptr<PartyDialogScript> script) {
    if (collection == QLatin1String("customers"))
        return new CustomerScreen(
            scriptedPartyOpeners(CustomerScreen::defaultOpeners(), script, &CustomerScreen::Openers::customerDialog));
    if (collection == QLatin1String("suppliers"))
        return new SupplierScreen(
            scriptedPartyOpeners(SupplierScreen::defaultOpeners(), script, &SupplierScreen::Openers::supplierDialog));
    return new EmployeeScreen(
        scriptedPartyOpeners(EmployeeScreen::defaultOpeners(), script, &EmployeeScreen::Openers::employeeDialog));
}

} // namespace

class TstPartyListAdding : public QObject {
    Q_OBJECT
private slots:
    void init() { _fixture.init(); }
    // The workspace is let go inside the fixture's cleanup, through the callback, so the fixture
    // sets the moment at which it goes.
    void cleanup() {
        _fixture.cleanup([this] { _ws.reset(); });
    }

    void addButtonOffWhileWriting_data() {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("added");
        QTest::newRow("customers") << QStringLiteral("customers") << QStringLiteral("客户添加成功");
        QTest::newRow("suppliers") << QStringLiteral("suppliers") << QStringLiteral("供应商添加成功");
        QTest::newRow("employees") << QStringLiteral("employees") << QStringLiteral("员工添加成功");
    }
    void addButtonOffWhileWriting() {
        QFETCH(QString, collection);
        QFETCH(QString, added);
        _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "holds the POST back");
        auto script = std::make_shared<PartyDialogScript>();
        // Two answers are laid out although one dialog is expected: a second dialog would find an
        // answer ready and go on to its own POST, which the counts below would show.
        script->dialogResults = {partyDialogAnswer(QStringLiteral("张三")), partyDialogAnswer(QStringLiteral("李四"))};
        PartyListPage *screen = _fixture.show(makeList(collection, script));
        _fixture.waitLoaded(screen);
        // The collection name is also the last part of the path: "customers" posts to
        // /api/customers.
        const QString path = QStringLiteral("/api/") + collection;
        // Long enough that the checks below run while the answer is held back.
        _ws->server().fault("POST", path, FakeFault::slow(1500));
        auto *add = screen->findChild<QToolButton *>(QStringLiteral("addButton"));
        add->click();
        // Once the server has the request the write is under way, so the presses below fall inside
        // the 1500 ms for which the answer is held.
        QTRY_COMPARE(_ws->server().requestsTo("POST", path).size(), 1);
        QVERIFY(!add->isEnabled());
        add->click();
        // Space is the keyboard's way to press a button, and it must be refused like the click
        // before it.
        QTest::keyClick(add, Qt::Key_Space);
        QCOMPARE(script->dialogShown.size(), 1);
        // The limit is well above the 1500 ms hold, so a slow machine does not end the wait early.
        QTRY_VERIFY_WITH_TIMEOUT(add->isEnabled(), 10000);
        QCOMPARE(snackText(_fixture.window.get()), added);
        QCOMPARE(_ws->server().requestsTo("POST", path).size(), 1);
        // One of the two answers is left, so the dialog was asked for once over the whole run.
        QCOMPARE(script->dialogResults.size(), std::size_t(1));
    }

private:
    std::unique_ptr<DualModeWorkspace> _ws;
    ListScreenFixture<PartyListPage> _fixture;
};

QTEST_MAIN(TstPartyListAdding)
#include "tst_party_list_adding.moc"
