#pragma once

#include <QString>
#include <QWidget>
#include <QtTest>

// Types text key by key, any characters (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget *target, const QString &text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
