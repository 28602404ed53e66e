// The customer, supplier and employee lists while an add is being written: the add button is off
// and a press starts no second dialog or POST; once the write has ended the button is back on.
// The real add or edit dialog stays open while its save is on its way, keeps what was typed
// when the save fails, and closes after a reload when its answer was lost.
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "list_screen_fixture.h"
#include "party_dialog_driver.h"
#include "party_list_driver.h"
#include "save_outcomes.h"
#include "screens/customers/customer_screen.h"
#include "screens/employees/employee_screen.h"
#include "screens/suppliers/supplier_screen.h"
#include "test_support.h"
#include "type_text.h"

#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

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

// A list with its real dialogs.
PartyListPage *makeRealList(const QString &collection) {
    if (collection == QLatin1String("customers"))
        return new CustomerScreen;
    if (collection == QLatin1String("suppliers"))
        return new SupplierScreen;
    return new EmployeeScreen;
}

} // namespace

class TstPartyListAdding : public QObject {
    Q_OBJECT
private slots:
    void init() { _fixture.init(); }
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
        script->dialogResults = {partyDialogAnswer(QStringLiteral("张三")), partyDialogAnswer(QStringLiteral("李四"))};
        PartyListPage *screen = _fixture.show(makeList(collection, script));
        _fixture.waitLoaded(screen);
        const QString path = QStringLiteral("/api/") + collection;
        // The checks below run while the answer is held back.
        _ws->server().fault("POST", path, FakeFault::heldBack());
        auto *add = screen->findChild<QToolButton *>(QStringLiteral("addButton"));
        add->click();
        QTRY_COMPARE(_ws->server().requestsTo("POST", path).size(), 1);
        QVERIFY(!add->isEnabled());
        add->click();
        QTest::keyClick(add, Qt::Key_Space);
        QCOMPARE(script->dialogShown.size(), 1);
        _ws->server().releaseHeld();
        QTRY_VERIFY(add->isEnabled());
        QCOMPARE(snackText(_fixture.window.get()), added);
        QCOMPARE(_ws->server().requestsTo("POST", path).size(), 1);
        QCOMPARE(script->dialogResults.size(), std::size_t(1));
    }

    void dialogHeldUntilTheSaveEnds_data() {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("outcome");
        for (const char *collection : {"customers", "suppliers", "employees"})
            for (const char *outcome : {"slow", "500", "dropped"})
                QTest::addRow("%s, add, %s", collection, outcome)
                    << QString::fromLatin1(collection) << false << QString::fromLatin1(outcome);
        QTest::newRow("customers, edit, 500") << QStringLiteral("customers") << true << QStringLiteral("500");
        QTest::newRow("suppliers, edit, answer lost") << QStringLiteral("suppliers") << true << QStringLiteral("dropped");
    }
    // On its way: "保存中...", both buttons off, Escape ignored, "正在保存..." over the list and the
    // add button off. Gone through: the dialog closes and the list reloads. Failed (500): the
    // error dialog, and the dialog stays with what was typed, so "保存" sends it again. Answer
    // lost: the dialog closes and the error dialog says so after the reload.
    void dialogHeldUntilTheSaveEnds() {
        QFETCH(QString, collection);
        QFETCH(bool, edit);
        QFETCH(QString, outcome);
        _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
        FAKE_SERVER_ONLY(*_ws, "scripts the save's answer");
        const qint64 id = _ws->insertRecord(collection, {{"name", "张三"}, {"note", "老朋友"}});
        PartyListPage *screen = _fixture.show(makeRealList(collection));
        _fixture.waitLoaded(screen);
        const QByteArray method = edit ? "PUT" : "POST";
        const QString path = QStringLiteral("/api/") + collection + (edit ? QStringLiteral("/%1").arg(id) : QString());
        scriptSaveOutcome(_ws->server(), method, path, outcome);
        auto *add = screen->findChild<QToolButton *>(QStringLiteral("addButton"));
        auto *count = screen->findChild<QLabel *>(QStringLiteral("countLabel"));
        const QString idle = count->text();
        if (edit)
            clickRowButton(screen, 0, QStringLiteral("edit"));
        else
            add->click();
        PartyDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownTopLevel<PartyDialog>()));
        nameEdit(dialog)->clear();
        typeText(nameEdit(dialog), QStringLiteral("李四"));
        noteEdit(dialog)->clear();
        typeText(noteEdit(dialog), QStringLiteral("常来"));
        auto *save = dialog->findChild<QPushButton *>(QStringLiteral("saveButton"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        const int before = _fixture.loadCount();
        // The seeding went through the server too.
        const qsizetype seeded = _ws->server().requestsTo(method, path).size();
        QTest::mouseClick(save, Qt::LeftButton);
        expectSaveOnItsWay(dialog, screen);
        if (QTest::currentTestFailed())
            return;

        if (outcome == QLatin1String("dropped")) {
            expectRefused(_fixture.window.get(), QStringLiteral("连接在请求发出后中断，无法确定操作是否成功，已重新加载列表"));
            QVERIFY(!shownTopLevel<PartyDialog>());
            // Reported after the reload, which shows what the server holds.
            QCOMPARE(_fixture.loadCount(), before + 1);
            QVERIFY(shownNames(screen).contains(QStringLiteral("李四")));
            QCOMPARE(_ws->server().requestsTo(method, path).size(), seeded + 1);
            QTRY_VERIFY(add->isEnabled());
            // The error dialog outlives the dialog beneath it and still answers.
            QTest::mouseClick(shownTopLevel<ErrorDialog>()->findChild<QPushButton *>(QStringLiteral("okButton")),
                              Qt::LeftButton);
            QTRY_VERIFY(!shownTopLevel<ErrorDialog>());
            return;
        }
        if (outcome == QLatin1String("500")) {
            expectRefused(_fixture.window.get(), QStringLiteral("服务器内部错误"));
            auto *error = shownTopLevel<ErrorDialog>();
            QTest::mouseClick(error->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
            QTRY_VERIFY(!shownTopLevel<ErrorDialog>());
            QCOMPARE(shownTopLevel<PartyDialog>(), dialog);
            QCOMPARE(save->text(), QStringLiteral("保存"));
            QVERIFY(save->isEnabled());
            QVERIFY(cancel->isEnabled());
            QVERIFY(!screen->isSaving());
            QCOMPARE(count->text(), idle);
            QCOMPARE(_fixture.loadCount(), before);
            QCOMPARE(nameEdit(dialog)->text(), QStringLiteral("李四"));
            QCOMPARE(noteEdit(dialog)->toPlainText(), QStringLiteral("常来"));
            // "保存" again sends the same body, which now goes through.
            QTest::mouseClick(save, Qt::LeftButton);
        }
        QTRY_VERIFY(!shownTopLevel<PartyDialog>());
        QTRY_VERIFY(snackText(_fixture.window.get()).endsWith(edit ? QStringLiteral("更新成功") : QStringLiteral("添加成功")));
        QTRY_VERIFY(add->isEnabled());
        _fixture.waitLoaded(screen, before + 1);
        QVERIFY(shownNames(screen).contains(QStringLiteral("李四")));
        QVERIFY(!shownTopLevel<ErrorDialog>());
        const QList<FakeRequest> sent = _ws->server().requestsTo(method, path).mid(seeded);
        QCOMPARE(sent.size(), outcome == QLatin1String("500") ? 2 : 1);
        QCOMPARE(sent.last().body, sent.first().body);
        QVERIFY(sent.last().body.contains("常来"));
    }

private:
    std::unique_ptr<DualModeWorkspace> _ws;
    ListScreenFixture<PartyListPage> _fixture;
};

QTEST_MAIN(TstPartyListAdding)
#include "tst_party_list_adding.moc"
