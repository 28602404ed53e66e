#include "widgets/page_frame/icon_tab_bar.h"

#include <QStyle>

#include <QStyleOptionTab>
#include <QStylePainter>

IconTabBar::IconTabBar(QWidget *parent) : QTabBar(parent) {}

void IconTabBar::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab tab;
        initStyleOption(&tab, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, tab);
        // The label drawn in a rectangle just wide enough for icon, gap and text, in the
        // middle of the tab: the style's icon at its left then sits beside the text.
        // What the style keeps beside the text (padding, icon and its gap) stays as it is.
        const int beside = tab.rect.width() - style()->subElementRect(QStyle::SE_TabBarTabText, &tab, this).width();
        // A gap between icon and text, half of it on either side of the centred text.
        const int textWidth = tab.fontMetrics.horizontalAdvance(tab.text) + (tab.icon.isNull() ? 2 : 14);
        const int width = qMin(tab.rect.width(), beside + textWidth);
        QStyleOptionTab label = tab;
        label.rect = QRect(tab.rect.x() + (tab.rect.width() - width) / 2, tab.rect.y(), width, tab.rect.height());
        painter.drawControl(QStyle::CE_TabBarTabLabel, label);
    }
}
