#pragma once

// The ends a form dialog's save can meet on the fake server, and what the dialog and its list
// show while the save is on its way.

#include "fake_business_server.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Makes the next `method` to `path` end as `outcome` says: "slow" (answered after 400 ms),
// "500" (the server's own failure, "服务器内部错误") or "dropped" (done, then the connection
// closed without an answer: an outcome the client cannot know).
inline void scriptSaveOutcome(FakeBusinessServer &server, const QByteArray &method, const QString &path,
                              const QString &outcome) {
    if (outcome == QLatin1String("slow"))
        server.fault(method, path, FakeFault::slow(400));
    else if (outcome == QLatin1String("500"))
        server.script(method, path, FakeReply::error(500, QStringLiteral("服务器内部错误")));
    else
        server.fault(method, path, FakeFault::dropped());
}

// A form dialog's save on its way over the list `screen`: the dialog reads "保存中..." with both
// its buttons off and stays open on Escape; the list reads "正在保存..." with its add button off.
template <typename Screen>
void expectSaveOnItsWay(QDialog *dialog, Screen *screen) {
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("saveButton"));
    QCOMPARE(save->text(), QStringLiteral("保存中..."));
    QVERIFY(!save->isEnabled());
    QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->isEnabled());
    QCOMPARE(screen->template findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("正在保存..."));
    QVERIFY(screen->isSaving());
    QVERIFY(!screen->template findChild<QToolButton *>(QStringLiteral("addButton"))->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
}

