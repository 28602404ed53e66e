#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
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
    // A dialog opened over another dialog goes with it, so each one is checked before its delete.
    QList<QPointer<QWidget>> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            dialogs.append(w);
    for (const QPointer<QWidget> &w : dialogs)
        delete w.data();
}
