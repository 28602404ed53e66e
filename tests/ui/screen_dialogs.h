#pragma once

// Finding what a screen shows on top of itself: an open dialog by its object name, the snack
// bar's text, and the plain text of a rich-text label.

#include "feedback/snack_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTextDocument>

template <typename Dialog = QDialog>
Dialog *openDialog(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *d = qobject_cast<Dialog *>(w))
                return d;
    return nullptr;
}

inline QString snackText(QWidget *window) {
    SnackBar *bar = SnackBar::current(window);
    return bar ? bar->message() : QString();
}

inline QString plainText(const QLabel *label) {
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}
