// The date-range picker as its user meets it: where it opens, its bounds, the confirm button
// that stays off for a reversed range, and what confirming, cancelling or a press outside give.
#include "goods_dialog_driver.h"
#include "test_support.h"
#include "widgets/pickers/date_range_picker.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Bounds wide enough to hold the 2023 and 2024 days used below, while the 1990 and 2200 days of
// the bounds case fall outside them.
const QDate kEarliest(2000, 1, 1);
const QDate kLatest(2101, 1, 1);
const QColor kGreen(0x4C, 0xAF, 0x50);

// Pins the picker's "today", so the default range can be compared with fixed dates on whatever day
// the tests run.
Clock noonOf(QDate day) { return clockAt(QDateTime(day, QTime(12, 0))); }

} // namespace

// The first two cases read the state a picker has straight from its constructor, the next two
// drive a shown one through its calendars and button, and the last goes through pick() and awaits
// its answer.
class TstDateRangePicker : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each data row too, so no row sees a window that an earlier one used.
    void init() { _window = showHostWindow(); }
    void cleanup() { _window.reset(); }

    // QtTest pairs a case with its rows by the "_data" suffix, so the two names must change
    // together.
    void opensOnTheRangeInForceElseTheLast30Days_data();
    void opensOnTheRangeInForceElseTheLast30Days();
    void boundsLimitBothCalendars();
    void confirmStaysOffWhileTheLastDayIsBeforeTheFirst();
    void opensWithNothingPreselectedWhenAsked();
    void endings_data();
    void endings();

private:
    std::unique_ptr<QWidget> _window;
};

void TstDateRangePicker::opensOnTheRangeInForceElseTheLast30Days_data() {
    QTest::addColumn<std::optional<DayRange>>("initial");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // 30 days back from 15 March 2024: 15 days reach 29 February, as 2024 is a leap year, and 15
    // more reach 14 February.
    QTest::newRow("none") << std::optional<DayRange>() << QDate(2024, 2, 14) << QDate(2024, 3, 15);
    // A range without bounds has no days to show, so it opens like no range at all.
    QTest::newRow("unbounded") << std::optional<DayRange>(DayRange()) << QDate(2024, 2, 14) << QDate(2024, 3, 15);
    QTest::newRow("in force") << std::optional<DayRange>(DayRange::custom(QDate(2023, 5, 1), QDate(2023, 5, 9)))
                              << QDate(2023, 5, 1) << QDate(2023, 5, 9);
    // First and last day may be equal: only a last day before the first is reversed, so confirm
    // stays on here.
    QTest::newRow("one day") << std::optional<DayRange>(DayRange::custom(QDate(2023, 5, 1), QDate(2023, 5, 1)))
                             << QDate(2023, 5, 1) << QDate(2023, 5, 1);
}

void TstDateRangePicker::opensOnTheRangeInForceElseTheLast30Days() {
    QFETCH(std::optional<DayRange>, initial);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    DateRangePicker picker(_window.get(), kEarliest, kLatest, initial, kGreen, noonOf(QDate(2024, 3, 15)));
    QCOMPARE(picker.firstCalendar()->selectedDate(), first);
    QCOMPARE(picker.lastCalendar()->selectedDate(), last);
    QVERIFY(picker.confirmButton()->isEnabled());
}

void TstDateRangePicker::boundsLimitBothCalendars() {
    // Both ends come from the given range, so no clock is pinned.
    DateRangePicker picker(_window.get(), kEarliest, kLatest, DayRange::custom(QDate(1990, 1, 1), QDate(2200, 1, 1)),
                           kGreen);
    for (QCalendarWidget *calendar : {picker.firstCalendar(), picker.lastCalendar()}) {
        QCOMPARE(calendar->minimumDate(), kEarliest);
        QCOMPARE(calendar->maximumDate(), kLatest);
    }
    // Outside the bounds each end opens at the nearest one.
    QCOMPARE(picker.firstCalendar()->selectedDate(), kEarliest);
    QCOMPARE(picker.lastCalendar()->selectedDate(), kLatest);
}

void TstDateRangePicker::confirmStaysOffWhileTheLastDayIsBeforeTheFirst() {
    auto *picker = new DateRangePicker(_window.get(), kEarliest, kLatest, std::nullopt, kGreen,
                                       noonOf(QDate(2024, 3, 15)));
    picker->showOverWindow();
    // The picker opened on 14 February to 15 March, so 1 February as the last day reverses the
    // range.
    picker->lastCalendar()->setSelectedDate(QDate(2024, 2, 1));
    QVERIFY(!picker->confirmButton()->isEnabled());
    // A click on the disabled button must neither close the picker nor leave a confirmed range.
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QVERIFY(picker->isVisible());
    QVERIFY(!picker->confirmedRange());
    picker->lastCalendar()->setSelectedDate(QDate(2024, 2, 14)); // the same day as the first
    QVERIFY(picker->confirmButton()->isEnabled());
    delete picker;
}

// Without a range in force and asked for no preselection, nothing is chosen until the user
// picks both days, the first one included even when it is the day shown.
void TstDateRangePicker::opensWithNothingPreselectedWhenAsked() {
    // The latest day allowed is also today, 15 March, and the last calendar already shows it.
    auto *picker = new DateRangePicker(_window.get(), QDate(2020, 1, 1), QDate(2024, 3, 15), std::nullopt, kGreen,
                                       noonOf(QDate(2024, 3, 15)), DateRangePicker::Preselect::nothing);
    picker->showOverWindow();
    QVERIFY(!picker->confirmButton()->isEnabled());
    QCOMPARE(picker->findChild<QLabel *>(QStringLiteral("rangeSummary"))->text(), QStringLiteral("请选择开始日期和结束日期"));
    // This differs from the day shown, so the calendar reports a change and it counts as a pick;
    // the last day is still open.
    picker->firstCalendar()->setSelectedDate(QDate(2024, 3, 1));
    QVERIFY(!picker->confirmButton()->isEnabled());
    // Selecting the day already shown would change nothing and emit no signal, so the user's click
    // on it is emitted by hand.
    emit picker->lastCalendar()->clicked(picker->lastCalendar()->selectedDate());
    QVERIFY(picker->confirmButton()->isEnabled());
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QCOMPARE(picker->confirmedRange(), std::optional<DayRange>(DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 15))));
    delete picker;
}

void TstDateRangePicker::endings_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirm") << "confirm" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("press outside") << "outside" << false;
}

void TstDateRangePicker::endings() {
    QFETCH(QString, how);
    QFETCH(bool, confirmed);
    // The picker is already on screen when pick() returns its task, which lets the case act on it
    // before awaiting the answer.
    auto task = DateRangePicker::pick(_window.get(), kEarliest, kLatest,
                                      DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 31)), kGreen);
    auto *picker = shownTopLevel<DateRangePicker>();
    QVERIFY(picker);
    // Moves the first day off the initial range: confirming must give 5 to 31 March rather than 1
    // to 31, and the other endings must drop the edit.
    picker->firstCalendar()->setSelectedDate(QDate(2024, 3, 5));
    if (how == "confirm")
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    else if (how == "cancel")
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(picker->focusWidget() ? picker->focusWidget() : picker, Qt::Key_Escape);
    else
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    // The picker has been ended by now; dismissing it gives an empty optional, so the range is
    // read only in the confirmed row.
    const std::optional<DayRange> range = await(std::move(task));
    QCOMPARE(bool(range), confirmed);
    if (confirmed)
        QCOMPARE(*range, DayRange::custom(QDate(2024, 3, 5), QDate(2024, 3, 31)));
}

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TstDateRangePicker)
#include "tst_date_range_picker.moc"
