/*
 * Links each widget to the one before it; an empty or one-widget list changes nothing.
 */
#include "widgets/tab_chain.h"

#include <QWidget>

void setTabChain(std::initializer_list<QWidget *> widgets) { setTabChain(QList<QWidget *>(widgets)); }

void setTabChain(const QList<QWidget *> &widgets) {
    QWidget *previous = nullptr;
    for (QWidget *widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
