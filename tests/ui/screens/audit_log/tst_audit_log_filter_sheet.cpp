// The audit-log filter sheet on its own: what its buttons read, the three wheel pickers and the
// range picker through the screen's opener, and what "应用", "取消" and "重置" hand back.
#include "screen_dialogs.h"
#include "screens/audit_log/audit_log_filter_sheet.h"
#include "scripted_pickers.h"
#include "widgets/pickers/date_range_picker.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QtTest>


// Opens the sheet over a bare window with chosen filter values, presses its buttons by object name
// and compares the button texts, the picker requests and the values passed to its callbacks.
// Picker answers are queued before the press that consumes them, and what each picker was asked is
// read back from the same scripted object, which starts afresh for every test row. Only the last
// case goes through the standard opener and handles an actual picker dialog. The metatype
// declaration lets whole filter sets travel as test data columns.
Q_DECLARE_METATYPE(AuditLogFilters)

namespace {

// Anchors the upper range limit: 365 days on is 2027-12-15, which the range cases expect from the
// sheet and from the real picker.
const QDate kToday(2026, 12, 15);

// Always returns ten in the morning of kToday in local time, so limits derived from the current
// day don't depend on when the tests run.
Clock fixedClock() {
    return [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(QDateTime(kToday, QTime(10, 0)).toMSecsSinceEpoch())); };
}

// Gives every field a value other than its default, so a field that gets lost between opening and
// applying shows up in a comparison. The wheel rows rely on these choices too: update is row 2 of
// the operation labels and product is row 1 of the entity labels.
AuditLogFilters allSet() {
    AuditLogFilters f;
    f.operationType = OperationType::update;
    f.entityType = EntityType::product;
    f.startDate = QDate(2024, 3, 1);
    f.endDate = QDate(2024, 3, 5);
    f.username = QStringLiteral("u");
    f.cascadeOnly = true;
    return f;
}

} // namespace

class TstAuditLogFilterSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    ScriptedPickers _pickers;
    // These references are shorthands into _pickers, so _pickers has to be declared before them.
    // They stay valid because init() assigns a new value to the same object instead of replacing
    // it.
    std::deque<std::optional<int>> &_wheelAnswers = _pickers.wheelAnswers;
    std::deque<std::optional<DayRange>> &_rangeAnswers = _pickers.rangeAnswers;
    QList<WheelPickRequest> &_wheelRequests = _pickers.wheelRequests;
    QList<DateRangeRequest> &_rangeRequests = _pickers.rangeRequests;

    // Without an explicit opener the sheet gets the scripted one, so a press on a picker button
    // takes a queued answer and opens no real dialog.
    AuditLogFilterSheet *open(const AuditLogFilters &filters, QStringList operators = {QStringLiteral("alice"), QStringLiteral("bob")},
                              std::optional<ListScreenOpener> opener = std::nullopt) {
        auto *sheet = new AuditLogFilterSheet(_window.get(), filters, operators, opener ? *opener : _pickers.opener(), fixedClock());
        sheet->showOverWindow();
        return sheet;
    }
    static QString text(AuditLogFilterSheet *sheet, const char *name) {
        return sheet->findChild<QPushButton *>(QString::fromLatin1(name))->text();
    }
    static void click(AuditLogFilterSheet *sheet, const char *name) {
        QTest::mouseClick(sheet->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
        // Lets events posted by the click run before the caller reads texts, requests or callback
        // results.
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        _window = std::make_unique<QWidget>();
        _window->resize(480, 860);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        // Drops answers and requests left by the previous row; the exact request counts checked
        // below depend on starting from zero.
        _pickers = ScriptedPickers();
    }
    void cleanup() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                delete w;
        _window.reset();
    }

    void buttonsReadTheFilters_data() {
        QTest::addColumn<AuditLogFilters>("filters");
        QTest::addColumn<QStringList>("texts");
        // Concerns the cascade button alone, the one whose style sheet is inspected.
        QTest::addColumn<bool>("tinted");
        QTest::newRow("none") << AuditLogFilters() << QStringList{"全部", "全部", "全部", "全部", "选择时间范围"} << false;
        QTest::newRow("all") << allSet() << QStringList{"修改", "产品", "u", "级联操作", "2024-03-01 至 2024-03-05"} << true;
        // A start day without an end day is not shown as a range: the button keeps its placeholder
        // text.
        AuditLogFilters startOnly;
        startOnly.startDate = QDate(2024, 3, 1);
        QTest::newRow("start only") << startOnly << QStringList{"全部", "全部", "全部", "全部", "选择时间范围"} << false;
    }
    void buttonsReadTheFilters() {
        QFETCH(AuditLogFilters, filters);
        QFETCH(QStringList, texts);
        QFETCH(bool, tinted);
        AuditLogFilterSheet *sheet = open(filters);
        QStringList shown;
        // The order of these names must match the order of the expected texts in the data rows.
        for (const char *name : {"operationTypeButton", "entityTypeButton", "usernameButton", "cascadeButton", "dateRangeButton"})
            shown << text(sheet, name);
        QCOMPARE(shown, texts);
        // The style sheet must mention "transparent" exactly when the button is not tinted, so the
        // check works in both directions.
        QCOMPARE(sheet->findChild<QPushButton *>("cascadeButton")->styleSheet().contains(QLatin1String("transparent")), !tinted);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("筛选条件"));
    }

    // Each picker: the current value's row (after "全部") to start, then the answer.
    void pickers_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<AuditLogFilters>("filters");
        // An empty optional is a cancelled wheel and leaves the value alone, while 0 is a real
        // choice of "全部" and clears it.
        QTest::addColumn<std::optional<int>>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<QString>("shown");
        const QStringList ops{"全部", "创建", "修改", "删除", "覆盖"};
        const QStringList entities{"全部", "产品", "客户", "供应商", "员工", "采购", "销售", "退货", "进账", "汇款", "全域"};
        const QStringList users{"全部", "alice", "bob"};
        // "carol" is not among the offered operators, alice and bob. The wheel then starts at row
        // 0, and cancelling it must still leave "carol" on the button.
        AuditLogFilters gone = allSet();
        gone.username = QStringLiteral("carol");
        QTest::newRow("operation chosen") << QByteArray("operationTypeButton") << AuditLogFilters() << std::optional<int>(4)
                                          << "选择操作类型" << ops << 0 << "覆盖";
        QTest::newRow("operation cleared") << QByteArray("operationTypeButton") << allSet() << std::optional<int>(0)
                                           << "选择操作类型" << ops << 2 << "全部";
        QTest::newRow("operation cancelled") << QByteArray("operationTypeButton") << allSet() << std::optional<int>()
                                             << "选择操作类型" << ops << 2 << "修改";
        QTest::newRow("entity chosen") << QByteArray("entityTypeButton") << allSet() << std::optional<int>(10)
                                       << "选择实体类型" << entities << 1 << "全域";
        QTest::newRow("operator chosen") << QByteArray("usernameButton") << AuditLogFilters() << std::optional<int>(2)
                                         << "选择操作人" << users << 0 << "bob";
        QTest::newRow("operator gone opens at all") << QByteArray("usernameButton") << gone << std::optional<int>()
                                                    << "选择操作人" << users << 0 << "carol";
    }
    void pickers() {
        QFETCH(QByteArray, button);
        QFETCH(AuditLogFilters, filters);
        QFETCH(std::optional<int>, answer);
        AuditLogFilterSheet *sheet = open(filters);
        // Queued before the click, since the scripted picker takes its answer when the sheet opens
        // it.
        _wheelAnswers.push_back(answer);
        click(sheet, button.constData());
        // Also guards the first() calls below, which need a non-empty list.
        QCOMPARE(_wheelRequests.size(), 1);
        QTEST(_wheelRequests.first().title, "title");
        QTEST(_wheelRequests.first().labels, "labels");
        QTEST(_wheelRequests.first().startIndex, "startIndex");
        QTEST(text(sheet, button.constData()), "shown");
    }

    // With no operators to offer, the press must not ask for a wheel at all; the message appears
    // over the window instead.
    void emptyOperatorListShowsSnackBarInstead() {
        AuditLogFilterSheet *sheet = open(AuditLogFilters(), {});
        click(sheet, "usernameButton");
        QVERIFY(_wheelRequests.isEmpty());
        QCOMPARE(snackText(_window.get()), QStringLiteral("暂无操作人记录"));
    }

    // The list of applied values is shared by all the steps. After the first apply its size is 1,
    // and it must still be 1 after the cancel and after the press outside.
    void applyCancelAndReset() {
        // "应用" untouched hands back the same six values and closes.
        QList<AuditLogFilters> applied;
        int resets = 0;
        QPointer<AuditLogFilterSheet> sheet = open(allSet());
        sheet->onApply = [&](AuditLogFilters f) { applied << f; };
        click(sheet, "applyButton");
        QCOMPARE(applied.size(), 1);
        QVERIFY(applied.first() == allSet());
        QVERIFY(!sheet->isVisible());

        // Changes then "取消": nothing handed back.
        sheet = open(allSet());
        sheet->onApply = [&](AuditLogFilters f) { applied << f; };
        // This button switches its value directly without a picker: allSet() has it on, so one
        // press turns it off and the text becomes "全部".
        click(sheet, "cascadeButton");
        QCOMPARE(text(sheet, "cascadeButton"), QStringLiteral("全部"));
        click(sheet, "cancelButton");
        QVERIFY(!sheet->isVisible());
        QCOMPARE(applied.size(), 1);

        // A press outside dismisses it the same way.
        sheet = open(allSet());
        sheet->onApply = [&](AuditLogFilters f) { applied << f; };
        click(sheet, "cascadeButton");
        // This press bypasses click(), so no events are processed after it and the check below
        // retries until the sheet is hidden.
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!sheet->isVisible());
        QCOMPARE(applied.size(), 1);

        // "重置" asks the screen.
        sheet = open(allSet());
        // Only the callback is checked here, not whether the sheet closes.
        sheet->onReset = [&] { ++resets; };
        click(sheet, "resetButton");
        QCOMPARE(resets, 1);

        // A change then "应用" hands back the changed value with the others.
        sheet = open(allSet());
        sheet->onApply = [&](AuditLogFilters f) { applied << f; };
        click(sheet, "cascadeButton");
        click(sheet, "applyButton");
        AuditLogFilters expected = allSet();
        expected.cascadeOnly = false;
        // Had nothing been handed back, last() would be the untouched set from the first step,
        // which differs in cascadeOnly, so the comparison would fail.
        QVERIFY(applied.last() == expected);
    }

    // One sheet is used throughout, so requests add up: the first carries no initial range, and
    // the third, read with last(), carries the range confirmed by the second.
    void rangeLimitsAndPairs() {
        // Without a range: no preselection of the sheet's, and a cancel sets nothing.
        AuditLogFilterSheet *sheet = open(AuditLogFilters());
        _rangeAnswers.push_back(std::nullopt);
        click(sheet, "dateRangeButton");
        QCOMPARE(_rangeRequests.size(), 1);
        QCOMPARE(_rangeRequests.first().earliest, QDate(2020, 1, 1));
        QCOMPARE(_rangeRequests.first().latest, kToday.addDays(365));
        QVERIFY(!_rangeRequests.first().initial);
        QCOMPARE(_rangeRequests.first().accent, MaterialColors::green.primary());
        QCOMPARE(text(sheet, "dateRangeButton"), QStringLiteral("选择时间范围"));
        QVERIFY(!sheet->filters().startDate && !sheet->filters().endDate);

        // A confirmed range sets both days.
        _rangeAnswers.push_back(DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 5)));
        click(sheet, "dateRangeButton");
        QCOMPARE(text(sheet, "dateRangeButton"), QStringLiteral("2024-03-01 至 2024-03-05"));
        QCOMPARE(sheet->filters().startDate, QDate(2024, 3, 1));
        QCOMPARE(sheet->filters().endDate, QDate(2024, 3, 5));

        // Opened again, the range is preselected.
        _rangeAnswers.push_back(std::nullopt);
        click(sheet, "dateRangeButton");
        QCOMPARE(_rangeRequests.last().initial, std::optional(DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 5))));
        // Cancelling a picker that had a preselection keeps the earlier range rather than clearing
        // it.
        QCOMPARE(sheet->filters().endDate, QDate(2024, 3, 5));
    }

    // The real range picker the sheet opens: its limits, and "确定" setting the pair.
    void realRangePicker() {
        // The standard opener replaces the scripted one, so the request and answer queues play no
        // part in this case.
        AuditLogFilterSheet *sheet = open(allSet(), {}, ListScreenOpener::standard());
        click(sheet, "dateRangeButton");
        const auto findPicker = []() -> DateRangePicker * {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<DateRangePicker *>(w); p && p->isVisible())
                    return p;
            return nullptr;
        };
        DateRangePicker *picker = nullptr;
        // Looks again until the picker is visible; the assignment inside the condition keeps the
        // pointer for the checks that follow.
        QTRY_VERIFY((picker = findPicker()));
        QCOMPARE(picker->firstCalendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->lastCalendar()->maximumDate(), kToday.addDays(365));
        QCOMPARE(picker->firstCalendar()->selectedDate(), QDate(2024, 3, 1));
        QCOMPARE(picker->lastCalendar()->selectedDate(), QDate(2024, 3, 5));
        // Moves only the end day, from the 5th to the 9th, so the final text also shows that the
        // preselected start day survives the confirmation.
        picker->lastCalendar()->setSelectedDate(QDate(2024, 3, 9));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(text(sheet, "dateRangeButton"), QStringLiteral("2024-03-01 至 2024-03-09"));
    }
};

// The .moc include that follows supplies the meta-object code needed by a Q_OBJECT class defined
// in a .cpp file.
QTEST_MAIN(TstAuditLogFilterSheet)
#include "tst_audit_log_filter_sheet.moc"
