// The audit-log screen against a local workspace's "operation_logs" and against a business
// server (the fake, or the suite's server for the cases whose entries come from real writes):
// the requests it sends, paging with the trailing row, the search's wait, the filter bar
// and the sheet, the display mode, failures and loads that overtake each other.
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/route_table.h"
#include "books/field_translator.h"
#include "dual_mode_workspace.h"
#include "record_list_driver.h"
#include "screen_dialogs.h"
#include "screens/audit_log/audit_log_list_model.h"
#include "screens/audit_log/audit_log_list_view.h"
#include "screens/audit_log/audit_log_screen.h"
#include "screens/audit_log/log_detail_dialog.h"
#include "scripted_pickers.h"
#include "services/preferences.h"
#include "test_support.h"
#include "type_text.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>


// Drives an AuditLogScreen inside a real MainWindow and judges it by what its model and widgets
// show and by the requests a server recorded. A case starts with setUp, which builds the
// workspace, window and navigator; then entries are seeded, open pushes the screen and waitIdle
// lets its loads end before anything is compared. The cases share these members, and cleanup takes
// them down after each one. Checks that read the fake's request log are skipped where a case may
// run against another server. The metatype lets whole filter sets travel through a test data
// table.
Q_DECLARE_METATYPE(AuditLogFilters)

namespace {

using namespace std::chrono_literals;

// One log entry to be stored by seed. A null name is stored as JSON null, not as an empty text,
// and the same holds for an absent note. The defaults describe an update of a product, so a case
// names just the fields it is about.
struct Entry {
    qint64 id;
    QString name;
    const char *operation = "UPDATE";
    const char *entityType = "product";
    std::optional<QString> note = std::nullopt;
    bool cascade = false;
};

// The query of a request as "key=value" texts, in the order sent.
QStringList queryOf(const FakeRequest &r) {
    // The order is kept because callers compare whole lists, so a parameter that is added, dropped
    // or moved fails the case. Decoding turns an escaped blank or colon back into plain text, as
    // in "start_time=2024-03-01T00:00:00".
    QStringList out;
    for (const auto &[key, value] : r.query.queryItems(QUrl::FullyDecoded))
        out << key + QLatin1Char('=') + value;
    return out;
}

// The client's console lines of failed answers, to know when a closed screen's request is over.
QAtomicInt failedAnswers;
// Kept so that the counting handler can pass each message on, and so that the case that installs
// it can put the old one back.
QtMessageHandler previousHandler = nullptr;
// Counts by the start of the logged text, so a change of that wording in the client would leave
// the counter at 0. The counter is atomic because Qt may call a message handler from different
// threads. Messages are passed on whether counted or not, so the test's own output stays complete.
void countFailedAnswers(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(QStringLiteral("API 响应状态码: 500")))
        failedAnswers.ref();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Holds the fixture, the seeding and reading helpers, and the cases as private slots that Qt Test
// finds and runs by itself. A slot whose name ends in "_data" fills the table for the slot of the
// same name without that ending.
class TstAuditLogScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<DualModeWorkspace> _ws;
    // Declared after the workspace, so that it is destroyed before it even if cleanup did not run:
    // the screen in the window works on the workspace.
    std::unique_ptr<MainWindow> _window;
    Navigator *_navigator = nullptr;
    // A guarded pointer: it turns null when the navigator's pop has led to the screen's deletion,
    // which the closing cases wait for.
    QPointer<AuditLogScreen> _screen;
    ScriptedPickers _pickers;

    // Most cases store entries of fixed ids and times, or read the fake's request log, and keep
    // a fake of their own; a case whose server entries come from real writes (`seedMany`)
    // follows the suite's server.
    void setUp(StorageMode mode, int height = 860, TestServer choice = TestServer::OwnFake) {
        // The workspace comes first, because the window and the screen opened later run against
        // it. The height decides how much of the list is in view, and with it whether further
        // pages load by themselves: 600 leaves the trailing row below the edge after 20 entries,
        // 4000 or 6000 brings it into view.
        _ws = std::make_unique<DualModeWorkspace>(mode, choice);
        _ws->useTimeouts(fastTimeouts(60s)); // an answering server is never timed out
        _window = std::make_unique<MainWindow>();
        _window->resize(480, height);
        _navigator = new Navigator(_window->pages(), RouteTable::application());
        // A page beneath, so that the screen can be closed.
        _navigator->push(new QWidget());
        _window->show();
        // Visibility, focus, mouse clicks and the rows in view are real only once the window is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // Stores an entry as each store keeps it; entry n is n minutes after 2024-03-01 08:00.
    void seed(const Entry &e) {
        // The old data carries the cascade mark when asked for; the new data and the changes are
        // the same in form for each entry.
        Json data = Json::object();
        data["id"] = e.id;
        if (e.cascade)
            data["cascade_info"] = Json::object({{"operation", "product_cascade_delete"}});
        const Json changes = {{"productName", {{"old", "旧"}, {"new", "新"}}}};
        // The local table keeps these three values as JSON text, while the server's record keeps
        // them as JSON objects. One lambda makes both forms from the same value, so the two modes
        // are seeded with equal content.
        const auto stored = [this](const Json &j) { return _ws->isLocal() ? Json(JsonUtils::toStd(JsonUtils::dump(j))) : j; };
        Json f = Json::object();
        f["id"] = e.id;
        f["username"] = JsonUtils::toStd(_ws->username());
        f["operation_type"] = e.operation;
        f["entity_type"] = e.entityType;
        f["entity_id"] = e.id;
        f["entity_name"] = e.name.isNull() ? Json() : Json(JsonUtils::toStd(e.name));
        f["old_data"] = stored(data);
        f["new_data"] = stored(Json::object({{"id", e.id}}));
        f["changes"] = stored(changes);
        // The time grows with the id, so a higher id is a newer entry and is listed first. Entry 1
        // gets "2024-03-01 08:01:00", entry 46 gets "2024-03-01 08:46:00".
        f["operation_time"] = JsonUtils::toStd(
            QDateTime(QDate(2024, 3, 1), QTime(8, 0)).addSecs(60 * e.id).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        f["note"] = e.note ? Json(JsonUtils::toStd(*e.note)) : Json();
        _ws->insertRecord(_ws->isLocal() ? QStringLiteral("operation_logs") : QStringLiteral("audit_logs"), f);
    }
    // Entries "产品1" to "产品<count>", the last the newest: on a server each made by a real
    // write, the creation of a product of that name through the API.
    void seedMany(int count) {
        // Counting upwards makes the last product the newest, so a list of 45 starts with "产品45"
        // and ends with "产品1".
        for (int i = 1; i <= count; ++i)
            seedNamed(i, QStringLiteral("产品%1").arg(i));
    }
    // An entry of `name`, newer than those before it: stored locally, on a server the creation
    // of a product of that name.
    void seedNamed(qint64 n, const QString &name) {
        // Locally n becomes both the id and the minute of the entry. On a server n is not used:
        // the order comes from the order of the calls, and the ids are the server's own, which is
        // why cases that seed this way on either server compare names.
        if (_ws->isLocal())
            seed({n, name});
        else
            _ws->addProduct(name, 1);
    }

    // Returns at once, with the first load still to end; call waitIdle before reading the list.
    // The short default delay keeps searches quick, and a case that studies the wait passes its
    // own.
    AuditLogScreen *open(std::chrono::milliseconds searchDelay = 20ms) {
        _screen = new AuditLogScreen(_pickers.opener(), systemClock(), searchDelay);
        _navigator->push(_screen);
        return _screen;
    }
    // Waits twice on purpose. When the first page has ended, the events processed in between may
    // lay out the list, bring the trailing row into view and start the next page; the second wait
    // covers that load. It can't tell a load that has not begun from one that is over, so after an
    // action that starts a load later, wait for a request or for loadEnded first.
    void waitIdle() {
        QTRY_VERIFY(_screen && !_screen->isLoading() && !_screen->isLoadingMore());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!_screen->isLoading() && !_screen->isLoadingMore());
    }
    QList<FakeRequest> logRequests() const { return _ws->server().requestsTo("GET", QStringLiteral("/api/audit-logs")); }
    // Needs at least one request in the log, since last() on an empty list is not allowed.
    QStringList lastQuery() const { return queryOf(logRequests().last()); }
    QList<qint64> shownIds() const {
        QList<qint64> ids;
        for (const AuditLog &log : _screen->model()->logs())
            ids << log.id;
        return ids;
    }
    // An entry without a name gives an empty text here, not the "未知" that the model's name role
    // shows.
    QStringList shownNames() const {
        QStringList names;
        for (const AuditLog &log : _screen->model()->logs())
            names << log.entity_name.value_or(QString());
        return names;
    }
    QString label(const char *name) const { return _screen->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    // Finds a widget by type and object name and fails the case with that name if there is none,
    // which tells more than a crash on a null pointer.
    template <typename T>
    T *child(const char *name) const {
        T *w = _screen->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            failCase(QStringLiteral("no widget ") + QLatin1String(name));
        return w;
    }
    // Returns an empty list while the list area shows something else, so a comparison with the two
    // texts proves both the wording and that the empty state is the page on display.
    QStringList emptyState() const {
        auto *area = child<QStackedWidget>("listArea");
        if (area->currentWidget()->objectName() != QLatin1String("emptyState"))
            return {};
        return {label("emptyTitle"), label("emptyHint")};
    }
    // Types `text` into the search field and waits for the search's load.
    void searchFor(const QString &text) {
        // The field must be empty beforehand, as the wait below compares the query with `text`
        // alone. Waiting for the query first matters: until the debounce timer has fired no load
        // runs, and waitIdle would return too early.
        QLineEdit *edit = _screen->searchEdit();
        edit->setFocus();
        typeText(edit, text);
        QTRY_COMPARE(_screen->searchQuery(), text);
        waitIdle();
    }

private slots:
    void init() {
        // Answers that a case queued but did not use must not reach the next case's pickers.
        _pickers = ScriptedPickers();
    }
    void cleanup() {
        // The order counts. The window goes first, while the workspace its screen works on still
        // exists. Objects given to deleteLater are then deleted by hand, because no event loop of
        // the right level may run between cases, and dialogs left open follow before the workspace
        // goes. The display mode is static and would outlive the case, so it is set back last.
        _window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deleteDialogsLeft();
        _ws.reset();
        FieldTranslator::setDisplayMode(FieldDisplayMode::original);
    }

    void openingAsksPageOneAndTheOperatorsOnce() {
        setUp(StorageMode::Server);
        seedMany(3);
        open();
        waitIdle();
        QCOMPARE(logRequests().size(), 1);
        QCOMPARE(lastQuery(), QStringList({"page=1", "page_size=20"}));
        // Retried, because the operators come by a request of their own that waitIdle does not
        // wait for.
        QTRY_COMPARE(_screen->operatorUsernames(), QStringList({_ws->username()}));
        QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/audit-logs/operators")).size(), 1);
        QCOMPARE(child<QLineEdit>("searchField")->placeholderText(), QStringLiteral("搜索实体名称、备注..."));
        QCOMPARE(child<QToolButton>("filterButton")->toolTip(), QStringLiteral("筛选"));
    }

    // The same list and cards from the local log and from the server.
    void cardsInBothModes_data() { addStorageModes(); }
    void cardsInBothModes() {
        QFETCH(StorageMode, mode);
        setUp(mode);
        // The three entries cover a missing name, a negative amount with a note, and markup in a
        // name together with a cascade. Being the newest, entry 3 is row 0, and entry 1 is row 2.
        seed({1, QString(), "CREATE", "sale"});
        seed({2, QStringLiteral("老王 (金额: ¥-5)"), "COVER", "workspace_data", QStringLiteral("导入备份")});
        seed({3, QStringLiteral("<b>尿素</b>"), "DELETE", "product", std::nullopt, true});
        open();
        waitIdle();
        QCOMPARE(shownIds(), QList<qint64>({3, 2, 1}));
        QCOMPARE(label("logCount"), QStringLiteral("操作记录 (3)"));
        AuditLogListModel *m = _screen->model();
        const auto at = [m](int row, int role) { return m->index(row, 0).data(role).toString(); };
        // The tags must come through as plain characters, neither removed nor escaped by the
        // model.
        QCOMPARE(at(0, AuditLogListModel::EntityNameRole), QStringLiteral("<b>尿素</b>"));
        QCOMPARE(at(0, AuditLogListModel::OperationRole), QStringLiteral("删除"));
        QCOMPARE(at(1, AuditLogListModel::OperationRole), QStringLiteral("覆盖"));
        QCOMPARE(m->index(1, 0).data(AuditLogListModel::OperationColourRole).value<QColor>(), MaterialColors::purple.primary());
        // The stored name has the minus after the currency sign, "¥-5"; the model shows it in
        // front, "-¥5".
        QCOMPARE(at(1, AuditLogListModel::EntityNameRole), QStringLiteral("老王 (金额: -¥5)"));
        QCOMPARE(at(1, AuditLogListModel::EntityTypeRole), QStringLiteral("全域"));
        QCOMPARE(at(1, AuditLogListModel::NoteRole), QStringLiteral("导入备份"));
        QCOMPARE(at(2, AuditLogListModel::EntityNameRole), QStringLiteral("未知"));
        QCOMPARE(at(2, AuditLogListModel::TimeRole), QStringLiteral("2024-03-01 08:01:00"));
        QCOMPARE(at(2, AuditLogListModel::UsernameRole), _ws->username());
        // Summaries keep the stored field names.
        QCOMPARE(at(2, AuditLogListModel::SummaryRole), QStringLiteral("productName: 旧 → 新"));
        QVERIFY(!m->hasLoadingRow());
    }

    void filtersAreSentAsQueried_data() {
        QTest::addColumn<AuditLogFilters>("filters");
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<QStringList>("chips");
        AuditLogFilters range;
        // Days become whole-day bounds: the first starts at 00:00:00 and the last ends at
        // 23:59:59, so entries made during 5 March still match.
        range.startDate = QDate(2024, 3, 1);
        range.endDate = QDate(2024, 3, 5);
        QTest::newRow("range") << range
                               << QStringList{"page=1", "page_size=20", "start_time=2024-03-01T00:00:00",
                                              "end_time=2024-03-05T23:59:59"}
                               << QStringList{"2024-03-01 至 2024-03-05"};
        // Builds on the range, so the expected query also fixes where the times stand among the
        // other parameters. The chips have an order of their own, with the two dates joined in
        // one.
        AuditLogFilters all = range;
        all.operationType = OperationType::update;
        all.entityType = EntityType::return_;
        all.username = QStringLiteral("u");
        all.cascadeOnly = true;
        QTest::newRow("all") << all
                             << QStringList{"page=1", "page_size=20", "operation_type=UPDATE", "entity_type=return",
                                            "start_time=2024-03-01T00:00:00", "end_time=2024-03-05T23:59:59", "username=u",
                                            "cascade_only=true"}
                             << QStringList{"操作: 修改", "实体: 退货", "2024-03-01 至 2024-03-05", "操作人: u", "级联操作"};
        AuditLogFilters from;
        from.startDate = QDate(2024, 3, 1);
        QTest::newRow("start only") << from << QStringList{"page=1", "page_size=20", "start_time=2024-03-01T00:00:00"}
                                    << QStringList{"从 2024-03-01"};
        AuditLogFilters to;
        to.endDate = QDate(2024, 3, 5);
        QTest::newRow("end only") << to << QStringList{"page=1", "page_size=20", "end_time=2024-03-05T23:59:59"}
                                  << QStringList{"至 2024-03-05"};
        // A switch that is off sends no parameter at all, rather than "cascade_only=false".
        QTest::newRow("cascade off") << AuditLogFilters() << QStringList{"page=1", "page_size=20"} << QStringList();
    }
    void filtersAreSentAsQueried() {
        QFETCH(AuditLogFilters, filters);
        setUp(StorageMode::Server);
        open();
        waitIdle();
        _screen->setFilters(filters);
        // The load is started and awaited here, so the last request in the log is surely the one
        // made with these filters.
        await(_screen->fetchLogs());
        QTEST(lastQuery(), "query");
        QTEST(_screen->chipTexts(), "chips");
        // The bar is visible exactly when the filters differ from the default ones, which the
        // "cascade off" row checks from the other side.
        QCOMPARE(child<QFrame>("filterBar")->isVisible(), !filters.operator==(AuditLogFilters()));
        // No logs match: the empty state, filters or not.
        QCOMPARE(emptyState(), QStringList({"暂无日志", "进行创建、修改、删除操作后会显示在这里"}));
        QCOMPARE(label("logCount"), QStringLiteral("操作记录 (0)"));
    }

    // 45 entries in a window tall enough for all: pages 2 and 3 follow without scrolling,
    // appended in order, the count of the first page kept.
    void pagesAreAppendedInOrder_data() { addStorageModes(); }
    void pagesAreAppendedInOrder() {
        QFETCH(StorageMode, mode);
        setUp(mode, 6000, TestServer::FromEnvironment);
        // With 20 entries a page, 45 make pages of 20, 20 and 5, so the third page is a short one
        // and must also take the trailing row away.
        seedMany(45);
        open();
        // Attached before the first page arrives, so it checks the model's signals and indexes
        // while pages are appended and the trailing row comes and goes.
        QAbstractItemModelTester tester(_screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(_screen->model()->logs().size(), 45);
        waitIdle();
        QStringList expected;
        for (int n = 45; n >= 1; --n)
            expected << QStringLiteral("产品%1").arg(n);
        QCOMPARE(shownNames(), expected);
        QCOMPARE(label("logCount"), QStringLiteral("操作记录 (45)"));
        QCOMPARE(_screen->totalCount(), 45);
        QVERIFY(!_screen->model()->hasLoadingRow());
        QCOMPARE(_screen->model()->rowCount(), 45);
        if (onFakeServer(*_ws, "the pages asked for, from the fake's request log")) {
            QStringList pages;
            for (const FakeRequest &r : logRequests())
                pages << r.queryValue(QStringLiteral("page"));
            QCOMPARE(pages, QStringList({"1", "2", "3"}));
        }
        // A pull reloads from the first page.
        QSignalSpy ends(_screen.data(), &AuditLogScreen::loadEnded);
        pull(_screen->listView());
        QTRY_VERIFY(ends.size() >= 1);
        waitIdle();
        QTRY_COMPARE(_screen->model()->logs().size(), 45);
        QCOMPARE(shownNames(), expected);
        if (onFakeServer(*_ws, "the reload's first page, from the fake's request log"))
            QCOMPARE(logRequests()[3].queryValue(QStringLiteral("page")), QStringLiteral("1"));
    }

    void exactlyOnePageHasNoTrailingRow() {
        setUp(StorageMode::Server, 4000, TestServer::FromEnvironment);
        // Exactly the page size. A full page alone would suggest another one; the screen must see
        // from the total of 20 that nothing is left. The tall window would bring a wrongly added
        // trailing row into view and so cause a second request.
        seedMany(20);
        open();
        waitIdle();
        QCoreApplication::processEvents();
        QCOMPARE(_screen->model()->rowCount(), 20);
        QVERIFY(!_screen->hasMore());
        if (onFakeServer(*_ws, "no second page asked for, from the fake's request log"))
            QCOMPARE(logRequests().size(), 1);
    }

    void emptyLog() {
        setUp(StorageMode::Local);
        open();
        waitIdle();
        QCOMPARE(emptyState(), QStringList({"暂无日志", "进行创建、修改、删除操作后会显示在这里"}));
        QCOMPARE(label("logCount"), QStringLiteral("操作记录 (0)"));
        QVERIFY(!child<QFrame>("filterBar")->isVisible());
    }

    void searchWaitsForTheTyping() {
        setUp(StorageMode::Server);
        seed({1, QStringLiteral("abc")});
        seed({2, QStringLiteral("xyz")});
        open(30ms);
        waitIdle();
        auto *timer = _screen->findChild<QTimer *>(QStringLiteral("searchDebounceTimer"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 30);
        QLineEdit *edit = _screen->searchEdit();
        edit->setFocus();

        // Typed and deleted before the timer ends: the timer finds the text unchanged.
        typeText(edit, QStringLiteral("abc"));
        // Three presses undo the three letters, so the field is empty again before the wait of 30
        // ms is expected to end.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(timer->isActive());
        QTRY_VERIFY(!timer->isActive());
        QCoreApplication::processEvents();
        // Still the opening's request alone: the timer ran out but had nothing new to search for.
        QCOMPARE(logRequests().size(), 1);

        // A move of the cursor, or a selection, starts the wait again.
        typeText(edit, QStringLiteral("ab"));
        // Stopped by hand, so that a running timer after the key press can come from the cursor's
        // move alone and not from the typing before it. The same is done before the selection.
        timer->stop();
        QTest::keyClick(edit, Qt::Key_Left);
        QVERIFY(timer->isActive());
        timer->stop();
        QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(timer->isActive());
        QTRY_COMPARE(_screen->searchQuery(), QStringLiteral("ab"));
        waitIdle();
        // The opening and one search. The typing, the move and the selection together led to a
        // single request.
        QCOMPARE(logRequests().size(), 2);
        QVERIFY(lastQuery().contains(QStringLiteral("search=ab")));
        QCOMPARE(shownIds(), QList<qint64>({1}));
        // A search shows the filter bar with no chip, and the clear button.
        QVERIFY(child<QFrame>("filterBar")->isVisible());
        QVERIFY(_screen->chipTexts().isEmpty());
        QVERIFY(child<QToolButton>("clearSearchButton")->isVisible());

        // The clear button: a load without search, the focus gone.
        QTest::mouseClick(child<QToolButton>("clearSearchButton"), Qt::LeftButton);
        // The clear button loads without the debounce wait, so waiting for idle is enough here.
        waitIdle();
        QCOMPARE(_screen->searchQuery(), QString());
        QCOMPARE(edit->text(), QString());
        QVERIFY(!edit->hasFocus());
        QCOMPARE(lastQuery(), QStringList({"page=1", "page_size=20"}));
        QCOMPARE(shownIds(), QList<qint64>({2, 1}));
        // Emptying the field may itself start the timer. Once it has run out, the count must still
        // be 3: the opening, the search and the clearing.
        QTRY_VERIFY(!timer->isActive());
        QCOMPARE(logRequests().size(), 3);
        QVERIFY(!child<QFrame>("filterBar")->isVisible());

        // A single blank is sent as it is.
        searchFor(QStringLiteral(" "));
        // Not trimmed and not taken for an empty search, so the bar shows as for other texts.
        QVERIFY(lastQuery().contains(QStringLiteral("search= ")));
        QVERIFY(child<QFrame>("filterBar")->isVisible());
        QVERIFY(_screen->chipTexts().isEmpty());
    }

    // "%" and "_" match only themselves, in both stores.
    void searchIsLiteral_data() { addStorageModes(); }
    void searchIsLiteral() {
        QFETCH(StorageMode, mode);
        setUp(mode, 860, TestServer::FromEnvironment);
        seedNamed(1, QStringLiteral("尿素 100%"));
        seedNamed(2, QStringLiteral("复合肥_A"));
        seedNamed(3, QStringLiteral("钾肥"));
        open();
        waitIdle();
        searchFor(QStringLiteral("%"));
        QCOMPARE(shownNames(), QStringList({"尿素 100%"}));
        // Emptied first, or the next text would be added to the "%" already there and the search
        // would be for both characters.
        _screen->searchEdit()->clear();
        searchFor(QStringLiteral("_"));
        QCOMPARE(shownNames(), QStringList({"复合肥_A"}));
    }

    void chipsClearTheirFilter() {
        setUp(StorageMode::Server);
        open();
        waitIdle();
        AuditLogFilters all;
        all.operationType = OperationType::update;
        all.entityType = EntityType::product;
        all.startDate = QDate(2024, 3, 1);
        all.endDate = QDate(2024, 3, 5);
        all.username = QStringLiteral("u");
        all.cascadeOnly = true;
        _screen->setFilters(all);
        QCOMPARE(_screen->chipTexts(),
                 QStringList({"操作: 修改", "实体: 产品", "2024-03-01 至 2024-03-05", "操作人: u", "级联操作"}));
        // In the order of the chips, so that keys[i] belongs to the chip closed in round i. The
        // date chip is represented by "start_time" alone; its second parameter is checked
        // separately.
        const QStringList keys{"operation_type", "entity_type", "start_time", "username", "cascade_only"};
        for (int i = 0; i < keys.size(); ++i) {
            // Counted afresh in each round, so that one click is shown to cause one request.
            const qsizetype before = logRequests().size();
            // The first chip each time: the one before it is gone.
            auto *chip = child<QWidget>("chipHolder")->findChildren<QToolButton *>(QStringLiteral("chipCloseButton")).first();
            QTest::mouseClick(chip, Qt::LeftButton);
            QTRY_COMPARE(logRequests().size(), before + 1);
            waitIdle();
            // Five chips at first: after round 0 four are left, after round 4 none.
            QCOMPARE(_screen->chipTexts().size(), keys.size() - i - 1);
            const QStringList query = lastQuery();
            QCOMPARE(query.first(), QStringLiteral("page=1"));
            QVERIFY(std::none_of(query.begin(), query.end(), [&](const QString &q) { return q.startsWith(keys[i]); }));
            // One chip stands for both dates, so closing it must drop the end as well as the
            // start.
            if (keys[i] == QLatin1String("start_time"))
                QVERIFY(std::none_of(query.begin(), query.end(), [](const QString &q) { return q.startsWith("end_time"); }));
        }
        QVERIFY(!child<QFrame>("filterBar")->isVisible());

        // "清除全部" clears the filters and the search alike.
        _screen->setFilters(all);
        // The filters are set again and a search is added, so that a clearing of just one of the
        // two would be noticed by the checks below.
        searchFor(QStringLiteral("abc"));
        QTest::mouseClick(child<QPushButton>("clearAllButton"), Qt::LeftButton);
        waitIdle();
        QVERIFY(_screen->filters() == AuditLogFilters());
        QCOMPARE(_screen->searchQuery(), QString());
        QCOMPARE(_screen->searchEdit()->text(), QString());
        QCOMPARE(lastQuery(), QStringList({"page=1", "page_size=20"}));
        QVERIFY(!child<QFrame>("filterBar")->isVisible());
    }

    // The sheet from the filter action: "应用" stores its values and reloads page 1, unchanged
    // too; "取消" changes nothing; "重置" clears everything.
    void sheetAppliesToTheScreen() {
        setUp(StorageMode::Server, 4000, TestServer::FromEnvironment);
        seedMany(25);
        open();
        waitIdle();
        QTRY_COMPARE(_screen->model()->logs().size(), 25);
        // The sheet is a window of its own, not a child to be found through the screen, so the
        // visible one is looked up among the top-level widgets. Sheets closed earlier may still
        // exist, hence the test for visibility. Gives null if none opened.
        const auto openSheet = [this]() -> AuditLogFilterSheet * {
            QTest::mouseClick(child<QToolButton>("filterButton"), Qt::LeftButton);
            AuditLogFilterSheet *sheet = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *s = qobject_cast<AuditLogFilterSheet *>(w); s && s->isVisible())
                    sheet = s;
            return sheet;
        };
        const auto click = [](AuditLogFilterSheet *sheet, const char *name) {
            QTest::mouseClick(sheet->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
            QCoreApplication::processEvents();
        };

        // "修改", "产品", the user, cascade-only and 1 to 5 March 2024.
        const auto chooseEvery = [this, click](AuditLogFilterSheet *sheet) {
            // The answers are taken in the order of the clicks below: 2 for the operation, 1 for
            // the entity type, 1 for the user. The cascade button takes none, and the date button
            // takes the range. Changing the order of the buttons means changing the answers too.
            _pickers.wheelAnswers = {2, 1, 1};
            _pickers.rangeAnswers = {DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 5))};
            for (const char *name : {"operationTypeButton", "entityTypeButton", "usernameButton", "cascadeButton", "dateRangeButton"})
                click(sheet, name);
        };

        // The request log where the fake is the server; loads ended anywhere.
        const bool fake = onFakeServer(*_ws, "the queries the sheet's choices send, from the fake's request log");
        // Gives 0 where there is no request log, so the later comparison of counts holds there
        // without saying anything; the spy on loadEnded does that work on both servers.
        const auto requestCount = [this, fake] { return fake ? logRequests().size() : qsizetype(0); };
        QSignalSpy ends(_screen.data(), &AuditLogScreen::loadEnded);

        AuditLogFilterSheet *sheet = openSheet();
        QVERIFY(sheet);
        // While the sheet is open the search field must not take the focus; the policy is checked
        // again after the sheet has closed.
        QCOMPARE(_screen->searchEdit()->focusPolicy(), Qt::NoFocus);
        qsizetype before = requestCount();
        click(sheet, "applyButton");
        QTRY_VERIFY(ends.size() >= 1);
        waitIdle();
        QTRY_COMPARE(_screen->model()->logs().size(), 25);
        if (fake) {
            // Two requests, because 25 entries need pages of 20 and 5 and the tall window asks for
            // the second by itself. Index `before` is therefore the reload's first page.
            QTRY_COMPARE(logRequests().size(), before + 2);
            QCOMPARE(queryOf(logRequests()[before]), QStringList({"page=1", "page_size=20"}));
        }
        QVERIFY(_screen->searchEdit()->focusPolicy() != Qt::NoFocus);

        sheet = openSheet();
        chooseEvery(sheet);
        // Cleared after the choices, so that the 0 below speaks of the cancel click alone, and of
        // the choices having loaded nothing until then only through the unchanged filters.
        ends.clear();
        before = requestCount();
        click(sheet, "cancelButton");
        QVERIFY(_screen->filters() == AuditLogFilters());
        QCOMPARE(ends.size(), 0);
        QCOMPARE(requestCount(), before);

        sheet = openSheet();
        chooseEvery(sheet);
        click(sheet, "applyButton");
        waitIdle();
        QCOMPARE(_screen->chipTexts(), QStringList({"操作: 修改", "实体: 产品", "2024-03-01 至 2024-03-05",
                                                    "操作人: " + _ws->username(), "级联操作"}));
        if (fake)
            QCOMPARE(lastQuery(), QStringList({"page=1", "page_size=20", "operation_type=UPDATE", "entity_type=product",
                                               "start_time=2024-03-01T00:00:00", "end_time=2024-03-05T23:59:59",
                                               "username=" + _ws->username(), "cascade_only=true"}));
        // The entries were made by creating products, so a filter for updates finds none of them.
        QCOMPARE(emptyState(), QStringList({"暂无日志", "进行创建、修改、删除操作后会显示在这里"}));

        sheet = openSheet();
        // The sheet may be deleted when it closes. The guarded pointer makes both outcomes,
        // deleted or just hidden, readable without touching a dead object.
        const QPointer<AuditLogFilterSheet> open(sheet);
        before = requestCount();
        click(sheet, "resetButton");
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_COMPARE(_screen->model()->logs().size(), 25);
        waitIdle();
        QVERIFY(_screen->filters() == AuditLogFilters());
        if (fake)
            QCOMPARE(queryOf(logRequests()[before]), QStringList({"page=1", "page_size=20"}));
    }

    void displayModeCyclesAndIsResetOnClose() {
        setUp(StorageMode::Local);
        seed({1, QStringLiteral("尿素")});
        // Set to another mode beforehand, so that finding the original mode after opening proves
        // that the screen resets it, not that it was so already.
        FieldTranslator::setDisplayMode(FieldDisplayMode::chineseOnly);
        open();
        waitIdle();
        QVERIFY(FieldTranslator::displayMode() == FieldDisplayMode::original);
        auto *button = child<QToolButton>("displayModeButton");
        // Four looks for a cycle of three: the last equals the first and shows that the cycle
        // closes. The loop clicks three times, and the click after it moves on to Chinese names
        // for the dialog.
        const QList<std::pair<QString, QString>> looks{{"En", "原始字段名（英文）"}, {"中", "中文字段名"},
                                                       {"中En", "中英文字段名"}, {"En", "原始字段名（英文）"}};
        for (int i = 0; i < looks.size(); ++i) {
            QCOMPARE(label("displayModeBadge"), looks[i].first);
            QCOMPARE(button->toolTip(), looks[i].second);
            if (i < looks.size() - 1)
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(FieldTranslator::displayMode() == FieldDisplayMode::chineseOnly);
        // The list keeps the stored names; the detail dialog follows the mode.
        QCOMPARE(_screen->model()->index(0, 0).data(AuditLogListModel::SummaryRole).toString(),
                 QStringLiteral("productName: 旧 → 新"));
        // Lets the list come to rest with this row in place, as the click below is aimed at the
        // row's position on screen.
        ListScreenHost::settle(_screen->listView(), _screen->model()->index(0, 0));
        QTest::mouseClick(_screen->listView()->viewport(), Qt::LeftButton, {},
                          _screen->listView()->visualRect(_screen->model()->index(0, 0)).center());
        LogDetailDialog *dialog = nullptr;
        // The assignment inside the check is meant: the lookup is repeated until the dialog is
        // there, and the pointer is kept for the lines below.
        QTRY_VERIFY((dialog = openDialog<LogDetailDialog>(QStringLiteral("logDetailDialog"))));
        // Collects the first column of each table in the dialog, so the check does not depend on
        // which table holds the changed field.
        QStringList texts;
        for (QTableView *table : dialog->findChildren<QTableView *>())
            for (int row = 0; row < table->model()->rowCount(); ++row)
                texts << table->model()->index(row, 0).data().toString();
        QVERIFY(texts.contains(QStringLiteral("产品名称")));
        QVERIFY(!texts.contains(QStringLiteral("productName")));
        // A press outside closes it.
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!openDialog<LogDetailDialog>(QStringLiteral("logDetailDialog")));

        _navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The mode is checked only when the screen is really gone. A translation that returns the
        // field name as it is shows that the Chinese mode did not outlive it.
        QTRY_VERIFY(!_screen);
        QCOMPARE(FieldTranslator::translate(QStringLiteral("productName")), QStringLiteral("productName"));
    }

    // A failed load in a local workspace without workspace: the red snack bar, the entries
    // kept under a line that says why they may be stale, the log unchanged; its "重试" loads
    // again and the line goes.
    void failureKeepsTheEntries() {
        setUp(StorageMode::Local);
        seedMany(3);
        open();
        waitIdle();
        auto *failureBar = _screen->findChild<QWidget *>(QStringLiteral("loadFailureBar"));
        QVERIFY(failureBar && !failureBar->isVisible());
        // Taken before the failure, to show afterwards that a failing load writes no entry into
        // the log it reads.
        const qsizetype rows = DualModeWorkspace::auditRows().size();
        // Kept so that the retry can succeed. Removing the setting makes the next load fail
        // without touching the stored entries.
        const std::optional<QString> workspace = Preferences::instance().getString(QStringLiteral("current_workspace_id"));
        QVERIFY(workspace);
        Preferences::instance().remove(QStringLiteral("current_workspace_id"));
        pull(_screen->listView());
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载日志失败: 未选择 Workspace"));
        QCOMPARE(SnackBar::current(_window.get())->backgroundColor(), MaterialColors::red.primary());
        waitIdle();
        QCOMPARE(shownIds(), QList<qint64>({3, 2, 1}));
        QCOMPARE(label("logCount"), QStringLiteral("操作记录 (3)"));
        QCOMPARE(DualModeWorkspace::auditRows().size(), rows);
        QVERIFY(failureBar->isVisible());
        QCOMPARE(failureBar->findChild<QLabel *>(QStringLiteral("loadFailureText"))->text(),
                 QStringLiteral("加载日志失败: 未选择 Workspace"));

        // Restored before the retry is pressed, since the load reads the setting again. The bar
        // must then go and the same three entries remain.
        Preferences::instance().setString(QStringLiteral("current_workspace_id"), *workspace);
        failureBar->findChild<QPushButton *>(QStringLiteral("loadFailureRetry"))->click();
        QTRY_VERIFY(!failureBar->isVisible());
        waitIdle();
        QCOMPARE(shownIds(), QList<qint64>({3, 2, 1}));
    }

    // Page 2 of the old list, held back, ends after a new search's page 1: only the search's
    // entries remain.
    void lateOldPageIsDropped() {
        // Low enough that the trailing row is out of view after page 1, so page 2 is asked for
        // only when the case scrolls.
        setUp(StorageMode::Server, 600);
        seedMany(45);
        seed({46, QStringLiteral("特别")});
        open(10ms);
        waitIdle();
        QCOMPARE(_screen->model()->logs().size(), 20);
        QSignalSpy ends(_screen.data(), &AuditLogScreen::loadEnded);
        // Set after the first page has ended, so that it catches page 2. The search's request, the
        // third, is answered normally and overtakes it.
        _ws->server().fault("GET", QStringLiteral("/api/audit-logs"), FakeFault::heldBack());
        _screen->listView()->scrollToBottom();
        QTRY_COMPARE(logRequests().size(), 2);
        QCOMPARE(logRequests().last().queryValue("page"), QStringLiteral("2"));
        QLineEdit *edit = _screen->searchEdit();
        typeText(edit, QStringLiteral("特别"));
        QTRY_COMPARE(logRequests().size(), 3);
        // The first end seen by the spy is the search's, as page 2 is still held.
        QTRY_VERIFY(ends.size() >= 1);
        _ws->server().releaseHeld(); // the old page comes after the search's answer
        // A dropped load also reports its end, so the second signal marks the moment when the old
        // page has been dealt with and could have spoilt the list. Without this wait the checks
        // could pass too early.
        QTRY_COMPARE(ends.size(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(shownIds(), QList<qint64>({46}));
        // The count is the search's 1 too, not the total that came with the old page.
        QCOMPARE(label("logCount"), QStringLiteral("操作记录 (1)"));
        QVERIFY(!_screen->model()->hasLoadingRow());
    }

    // A further page that fails is asked for again only once the trailing row has left the
    // view and come back.
    void failingPageIsNotRequestedInALoop() {
        setUp(StorageMode::Server, 600);
        seedMany(30);
        open();
        waitIdle();
        // The -1 keeps the error in force for later requests, until clearScripts, so repeated
        // asking would keep failing and be seen in the log.
        _ws->server().script("GET", QStringLiteral("/api/audit-logs"), FakeReply::error(500, QStringLiteral("服务器错误")), -1);
        _screen->listView()->scrollToBottom();
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("加载日志失败: 服务器错误"));
        waitIdle();
        // Gives a loop time to show itself: a screen that asked again at once, with the trailing
        // row still in view, would add requests during these rounds.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Used as a base instead of a fixed number, since a failed request may be repeated by the
        // client before the screen learns of it.
        const qsizetype failed = logRequests().size();
        QCOMPARE(_screen->model()->logs().size(), 20);
        QVERIFY(_screen->model()->hasLoadingRow());
        QCOMPARE(logRequests().last().queryValue("page"), QStringLiteral("2"));
        // The trailing row stands for the page that failed: the list itself is no stale one.
        QVERIFY(!_screen->findChild<QWidget *>(QStringLiteral("loadFailureBar"))->isVisible());
        _ws->server().clearScripts();

        _screen->listView()->scrollToTop();
        // The list must notice that the trailing row has left the view before it is brought back,
        // or the second scroll would count as no change.
        QCoreApplication::processEvents();
        _screen->listView()->scrollToBottom();
        QTRY_COMPARE(_screen->model()->logs().size(), 30);
        // Exactly one more request, for page 2 again and not page 3: the failure did not move the
        // paging on. Its 10 entries bring the list from 20 to 30.
        QCOMPARE(logRequests().size(), failed + 1);
        QCOMPARE(logRequests().last().queryValue("page"), QStringLiteral("2"));
    }

    // Closed while its load runs: nothing is shown afterwards.
    void closingDuringALoadShowsNothing() {
        setUp(StorageMode::Server);
        seedMany(3);
        // The held-back page answers with a failure, which an open screen would show.
        FakeReply late = FakeReply::error(500, QStringLiteral("服务器错误"));
        // Long enough for the screen to be closed between the sending of the request and its
        // answer.
        late.delayMs = 300;
        _ws->server().script("GET", QStringLiteral("/api/audit-logs"), late, -1);
        // The counter is global, so it starts from 0 here, before the handler is installed and the
        // first request is made.
        failedAnswers = 0;
        previousHandler = qInstallMessageHandler(countFailedAnswers);
        open();
        // Makes sure that the load is under way; a pop before the request was sent would test
        // something else.
        QTRY_COMPARE(logRequests().size(), 1);
        _navigator->pop();
        QTRY_VERIFY(!_screen);
        // Every request the screen made has been answered, the retry of the failed one too.
        QTRY_COMPARE(logRequests().size(), 2);
        // The request log says that requests arrived, not that the client has handled the answers.
        // The two logged failures say that, without needing the screen, which no longer exists.
        QTRY_COMPARE(failedAnswers.loadRelaxed(), 2);
        qInstallMessageHandler(previousHandler);
        // Leaves time for anything queued by the last answer, so that a late snack bar would be
        // there to be found.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCOMPARE(snackText(_window.get()), QString());
        QVERIFY(FieldTranslator::displayMode() == FieldDisplayMode::original);
    }

    // 10,020 entries scrolled to their end, page by page, with no widget made per row.
    void tenThousandLogsScrollWithoutAWidgetPerRow() {
        // The entries are inserted straight into the fake with the fields the list needs, one
        // second apart, so entry 10020 is the newest and entry 1 the last to be reached.
        setUp(StorageMode::Server, 700);
        for (int i = 1; i <= 10020; ++i) {
            Json f = Json::object();
            f["id"] = i;
            f["username"] = "alice";
            f["operation_type"] = "CREATE";
            f["entity_type"] = "product";
            f["entity_name"] = JsonUtils::toStd(QStringLiteral("产品%1").arg(i));
            f["operation_time"] = JsonUtils::toStd(
                QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            _ws->insertRecord(QStringLiteral("audit_logs"), f);
        }
        open();
        waitIdle();
        // Counted after the first 20 entries; the same number after 10,020 shows that the rows are
        // drawn without widgets of their own.
        const qsizetype widgets = _screen->findChildren<QWidget *>().size();
        QSignalSpy ends(_screen.data(), &AuditLogScreen::loadEnded);
        QElapsedTimer clock;
        clock.start();
        // 10,020 entries make 501 pages, so about 500 rounds follow the first load. Each scroll
        // brings the trailing row into view, which asks for one page, and the wait lasts until
        // that load ends. The bound of 300,000 ms, five minutes, ends the loop if the list stops
        // growing, and the count below then fails.
        while (_screen->model()->logs().size() < 10020 && clock.elapsed() < 300000) {
            _screen->listView()->scrollToBottom();
            QVERIFY(ends.wait(10000));
        }
        waitIdle();
        QCOMPARE(label("logCount"), QStringLiteral("操作记录 (10020)"));
        QVERIFY(!_screen->model()->hasLoadingRow());
        QCOMPARE(_screen->model()->logs().last().id, 1);
        QCOMPARE(_screen->findChildren<QWidget *>().size(), widgets);
    }
};

// Creates the application object and runs the slots. As the class is declared in a .cpp, its moc
// output must be included after it, or the Q_OBJECT members would be undefined at link time.
QTEST_MAIN(TstAuditLogScreen)
#include "tst_audit_log_screen.moc"
