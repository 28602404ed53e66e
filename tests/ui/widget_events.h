#pragma once

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QWidget>

// A mouse event at `local` in `widget`, sent straight to it: moves carry the pressed buttons,
// which QTest::mouseMove does not.
inline void sendMouse(QWidget *widget, QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Deletes every dialog still open, at the end of a case.
inline void deleteOpenDialogs() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            delete w;
}
