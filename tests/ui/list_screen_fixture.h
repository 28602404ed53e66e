#pragma once

// The window a list screen test opens its screen in, and the wait for the screen's loads:
// a 480 × 800 window, the screen laid in it, the loads counted from the first (a local read may
// end before the constructor returns), and at the end every request of the closed screen waited
// for before the server goes.

#include "books/entity_list_core.h"
#include "feedback/snack_bar.h"
#include "services/api_service.h"
#include "services/app_style_service.h"

#include <QChildEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

template <typename Screen>
class ListScreenFixture {
public:
    void init() {
        AppStyleService::resetForTests();
        SnackBar::setDurationScaleForTests(100);
        window = std::make_unique<QWidget>();
        window->resize(480, 800);
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Closes the screen and the window; `ends` runs once their requests have ended (the
    // workspace goes there).
    template <typename Ends>
    void cleanup(Ends ends) {
        _loads.reset();
        delete screen;
        window.reset();
        // Loads the closed screen started (a reload after a write) end before the server goes.
        QVERIFY(waitForNoWorkInFlight());
        ends();
        SnackBar::setDurationScaleForTests(1.0);
    }

    // Lays `made` in the window and counts its loads.
    Screen *show(Screen *made) {
        screen = made;
        _loads = std::make_unique<QSignalSpy>(made, &Screen::loadFinished);
        if (!made->isLoading())
            _loads->append(QList<QVariant>());
        window->layout()->addWidget(made);
        // Shown now rather than on the layout's next turn.
        made->show();
        return made;
    }

    void waitLoaded(Screen *shown, int loads = 1) {
        QTRY_VERIFY(_loads->count() >= loads);
        QVERIFY(!shown->isLoading());
    }

    // The loads ended so far.
    int loadCount() const { return int(_loads->count()); }

    std::unique_ptr<QWidget> window;
    QPointer<Screen> screen;

private:
    std::unique_ptr<QSignalSpy> _loads;
};

// Counts the snack bars shown over a window.
class SnackCounter : public QObject {
public:
    explicit SnackCounter(QWidget *window) { window->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ChildPolished &&
            qobject_cast<SnackBar *>(static_cast<QChildEvent *>(event)->child()))
            ++shown;
        return false;
    }
};

// Whether the names stand in the order a list shows them by default.
inline bool inNameOrder(const QStringList &names) {
    EntitySortKeys keys;
    for (qsizetype i = 1; i < names.size(); ++i) {
        if (keys.pinyinKey(names.at(i - 1)) > keys.pinyinKey(names.at(i)))
            return false;
    }
    return true;
}
