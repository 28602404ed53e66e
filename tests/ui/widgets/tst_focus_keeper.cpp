// Controls that go off while work runs and come back: the keyboard focus returns to where the
// user had it, unless the user moved it meanwhile.
#include "widgets/fields/focus_keeper.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TstFocusKeeper : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> _window;
    QWidget *_field = nullptr; // a composite: its input holds the focus
    QLineEdit *_input = nullptr;
    QLineEdit *_other = nullptr;
    QPushButton *_run = nullptr;
    QPushButton *_save = nullptr;

    void setRunning(bool running) {
        for (QWidget *w : {static_cast<QWidget *>(_field), static_cast<QWidget *>(_other), static_cast<QWidget *>(_run)})
            setEnabledKeepingFocus(w, !running);
    }

private slots:
    void init() {
        _window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(_window.get());
        _field = new QWidget(_window.get());
        _input = new QLineEdit(_field);
        new QHBoxLayout(_field);
        _field->layout()->addWidget(_input);
        _other = new QLineEdit(_window.get());
        _run = new QPushButton(QStringLiteral("测试连接"), _window.get());
        _save = new QPushButton(QStringLiteral("保存配置"), _window.get());
        for (QWidget *w : {_field, static_cast<QWidget *>(_other), static_cast<QWidget *>(_run), static_cast<QWidget *>(_save)})
            row->addWidget(w);
        _window->show();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }
    void cleanup() { _window.reset(); }

    // Wherever the focus was among the controls that went off, it comes back there, though
    // each one passed it on to the next as it went off.
    void focusComesBack_data() {
        QTest::addColumn<QString>("start");
        QTest::newRow("the button") << "run";
        QTest::newRow("the composite field's input") << "input";
        QTest::newRow("a field that passes it along") << "other";
    }
    void focusComesBack() {
        QFETCH(QString, start);
        QWidget *had = start == "run" ? static_cast<QWidget *>(_run) : start == "input" ? _input : _other;
        had->setFocus(Qt::TabFocusReason);
        setRunning(true);
        QVERIFY(!had->hasFocus());
        setRunning(false);
        QCOMPARE(QApplication::focusWidget(), had);
        // Twice the same: nothing is left over from the first run.
        setRunning(true);
        setRunning(false);
        QCOMPARE(QApplication::focusWidget(), had);
    }

    void userMovesItMeanwhile() {
        _run->setFocus(Qt::TabFocusReason);
        setRunning(true);
        QLineEdit elsewhere(_window.get());
        elsewhere.show();
        elsewhere.setFocus(Qt::MouseFocusReason);
        setRunning(false);
        QCOMPARE(QApplication::focusWidget(), &elsewhere);

        // Focus outside the controls that go off is left alone.
        _save->setFocus(Qt::TabFocusReason);
        setRunning(true);
        setRunning(false);
        QCOMPARE(QApplication::focusWidget(), _save);
    }
};

QTEST_MAIN(TstFocusKeeper)
#include "tst_focus_keeper.moc"
