// The read-lists-first bar over a form: what it holds off, what it says, and when and how it
// hands the lists over.
#include "models/api_error.h"
#include "views/records/unread_lists_bar.h"
#include "widgets/lists/load_failure_bar.h"

#include <QComboBox>
#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <QCoroFuture>

#include <memory>

namespace {

// Reads that wait until the test lets each one end, with the lists or a failure.
struct ScriptedLists {
    QList<std::shared_ptr<QPromise<void>>> waiting;
    QStringList lists;
    bool fail = false;
    int ended = 0;

    void endNext() {
        const std::shared_ptr<QPromise<void>> next = waiting.takeFirst();
        next->finish();
    }
};

QCoro::Task<QStringList> scriptedRead(QFuture<void> gate, std::shared_ptr<ScriptedLists> script) {
    co_await gate;
    ++script->ended;
    if (script->fail)
        throw ApiError(QStringLiteral("网络连接失败"));
    QStringList lists = script->lists;
    co_return lists;
}

std::function<QCoro::Task<QStringList>()> readOf(std::shared_ptr<ScriptedLists> script) {
    return [script] {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        script->waiting.append(gate);
        return scriptedRead(gate->future(), script);
    };
}

// A form with a picker and a save below a first line.
struct Form {
    QWidget widget;
    QVBoxLayout *column = new QVBoxLayout(&widget);
    QComboBox *picker = new QComboBox(&widget);
    QPushButton *save = new QPushButton(QStringLiteral("保存"), &widget);

    Form() {
        column->addWidget(new QLabel(QStringLiteral("供应商"), &widget));
        column->addWidget(picker);
        column->addWidget(save);
        widget.show();
    }
};

QString textOf(const QWidget *bar, const char *name) { return bar->findChild<QLabel *>(QLatin1String(name))->text(); }

} // namespace

class TstUnreadListsBar : public QObject {
    Q_OBJECT
private slots:
    // Held off through a failed read and its retry; the lists handed over once, to a form no
    // longer held, which may keep a control off; then the bar goes.
    void holdsOffUntilAReadBringsTheLists() {
        Form form;
        auto script = std::make_shared<ScriptedLists>();
        script->lists = {QStringLiteral("绿丰农资")};
        script->fail = true;
        int handed = 0;
        bool heldWhenHanded = true;
        bool onWhenHanded = false;
        QPointer<UnreadListsBar> bar;
        bar = UnreadListsBar::holdOffUntilRead<QStringList>(
            form.column, QStringLiteral("供应商列表"), {form.picker, nullptr, form.save}, readOf(script),
            [&](QStringList lists) {
                ++handed;
                QCOMPARE(lists, QStringList{QStringLiteral("绿丰农资")});
                heldWhenHanded = UnreadListsBar::holds(bar);
                onWhenHanded = form.picker->isEnabled() && form.save->isEnabled();
                form.save->setEnabled(false);
            });

        QCOMPARE(form.column->itemAt(0)->widget(), bar.data());
        QVERIFY(UnreadListsBar::holds(bar));
        QVERIFY(bar->isReading());
        QCOMPARE(textOf(bar, "listsReadingText"), QStringLiteral("正在读取供应商列表…"));
        QVERIFY(!form.picker->isEnabled());
        QVERIFY(!form.save->isEnabled());

        script->endNext();
        QTRY_VERIFY(!bar->isReading());
        QVERIFY(bar->failureBar()->isVisible());
        QCOMPARE(textOf(bar, "listsFailureText"), QStringLiteral("供应商列表读取失败：网络连接失败"));
        QVERIFY(UnreadListsBar::holds(bar));
        QVERIFY(!form.picker->isEnabled());
        QVERIFY(!form.save->isEnabled());
        QCOMPARE(handed, 0);

        script->fail = false;
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("listsRetryButton")), Qt::LeftButton);
        QVERIFY(bar->isReading());
        QVERIFY(!bar->failureBar()->isVisible());
        // A second press while the read runs starts no second one.
        bar->failureBar()->retryRequested();
        QCOMPARE(script->waiting.size(), 1);
        script->endNext();
        QTRY_COMPARE(handed, 1);
        QVERIFY(!heldWhenHanded);
        QVERIFY(onWhenHanded);
        QVERIFY(form.picker->isEnabled());
        QVERIFY(!form.save->isEnabled());
        QTRY_VERIFY(!bar);
        QCOMPARE(form.column->count(), 3);
    }

    // A form closed while its read runs is handed nothing when the read ends.
    void formClosedMidReadTakesNothing() {
        auto form = std::make_unique<Form>();
        auto script = std::make_shared<ScriptedLists>();
        int handed = 0;
        UnreadListsBar::holdOffUntilRead<QStringList>(form->column, QStringLiteral("员工列表"), {form->save},
                                                      readOf(script), [&](QStringList) { ++handed; });
        form.reset();
        script->endNext();
        QTRY_COMPARE(script->ended, 1);
        QCOMPARE(handed, 0);
    }
};

QTEST_MAIN(TstUnreadListsBar)
#include "tst_unread_lists_bar.moc"
