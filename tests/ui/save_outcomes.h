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

// A dialog's save on its way: its confirming button reads `savingText`, both its buttons are
// off, and Escape leaves it open.
inline void expectDialogSaveOnItsWay(QDialog *dialog, QPushButton *confirm, QPushButton *cancel, const QString &savingText) {
    QCOMPARE(confirm->text(), savingText);
    QVERIFY(!confirm->isEnabled());
    QVERIFY(!cancel->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
}

// A form dialog's save on its way over the list `screen`: the dialog reads "保存中..." with both
// its buttons off and stays open on Escape; the list reads "正在保存..." with its add button off.
template <typename Screen>
void expectSaveOnItsWay(QDialog *dialog, Screen *screen) {
    expectDialogSaveOnItsWay(dialog, dialog->findChild<QPushButton *>(QStringLiteral("saveButton")),
                             dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), QStringLiteral("保存中..."));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(screen->template findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("正在保存..."));
    QVERIFY(screen->isSaving());
    QVERIFY(!screen->template findChild<QToolButton *>(QStringLiteral("addButton"))->isEnabled());
}

