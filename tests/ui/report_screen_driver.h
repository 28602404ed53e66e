#pragma once

// Drives a record report screen as its user does: the wheel picker's answers given in advance
// (the label turned to, none for a cancel) with what it was asked, the filter sheet opened from
// the title bar and one of its buttons clicked, and the labels the screen shows.

#include "views/records/list_screen_opener.h"
#include "views/reports/report_filter_sheet.h"
#include "widgets/lists/load_failure_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <deque>
#include <memory>

struct ScriptedWheels {
    std::deque<std::optional<QString>> answers;
    QList<WheelPickRequest> requests;

    static QCoro::Task<std::optional<int>> readyIndex(std::optional<int> value) { co_return value; }

    // `opener` with its wheel answered from `wheels`.
    static ListScreenOpener answering(ListScreenOpener opener, std::shared_ptr<ScriptedWheels> wheels) {
        opener.pickWheel = [wheels](QWidget *, WheelPickRequest request) {
            wheels->requests << request;
            std::optional<int> answer;
            if (!wheels->answers.empty()) {
                if (const std::optional<QString> label = wheels->answers.front())
                    answer = int(request.labels.indexOf(*label));
                wheels->answers.pop_front();
            }
            return readyIndex(answer);
        };
        return opener;
    }
};

// The filter sheet on screen, or nullptr.
inline ReportFilterSheet *shownReportSheet() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<ReportFilterSheet *>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// Opens the filter sheet of `screen` with "更多选项".
inline ReportFilterSheet *openReportSheet(QWidget *screen) {
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("moreOptionsButton")), Qt::LeftButton);
    ReportFilterSheet *sheet = nullptr;
    [&] { QTRY_VERIFY((sheet = shownReportSheet())); }();
    return sheet;
}

// Opens the filter sheet of `screen` and clicks its button `name`; the sheet closes.
inline void clickInReportSheet(QWidget *screen, const char *name) {
    ReportFilterSheet *sheet = openReportSheet(screen);
    QVERIFY(sheet);
    auto *button = sheet->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!shownReportSheet());
}

// The text of the label `name` of `screen` while it is shown, else empty.
inline QString shownLabel(const QWidget *screen, const char *name) {
    auto *l = screen->findChild<QLabel *>(QString::fromLatin1(name));
    return l && l->isVisibleTo(screen) ? l->text() : QString();
}

inline bool summaryCardShown(const QWidget *screen) {
    return screen->findChild<QWidget *>(QStringLiteral("summaryCard"))->isVisibleTo(screen);
}

// The text of the line over kept rows that says a reload failed; empty while it is hidden.
inline QString shownFailureBarText(QWidget *screen) {
    auto *bar = screen->findChild<LoadFailureBar *>(QStringLiteral("loadFailureBar"));
    return bar && bar->isVisibleTo(screen) ? bar->textLabel()->text() : QString();
}
