#pragma once

// Walks a window's Tab chain as a keyboard user does, for the Tab-order tables of the screens
// and dialogs.

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <QtTest>

struct TabWalk {
    QStringList stops;    // the controls that took the focus, one per Tab, from the start
    QStringList unmarked; // stops that looked the same focused as unfocused: no focus mark
};

// A control's name; the input of a composite field goes by the field's name.
inline QString stopName(const QWidget *widget) {
    if (!widget)
        return QStringLiteral("(none)");
    if (widget->objectName() == QStringLiteral("input") && widget->parentWidget())
        return widget->parentWidget()->objectName();
    return widget->objectName();
}

// Gives `start` the focus, then presses Tab on the focused control until the focus comes back to
// `start` (at most `limit` times).
inline TabWalk walkTabChain(QWidget *start, int limit = 20) {
    TabWalk walk;
    start->setFocus(Qt::TabFocusReason);
    QWidget *current = QApplication::focusWidget();
    for (int i = 0; i < limit && current; ++i) {
        walk.stops << stopName(current);
        const QImage focused = current->grab().toImage();
        QTest::keyClick(current, Qt::Key_Tab);
        if (current->grab().toImage() == focused)
            walk.unmarked << stopName(current);
        current = QApplication::focusWidget();
        if (current == start)
            break;
    }
    return walk;
}
