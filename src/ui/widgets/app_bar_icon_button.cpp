/*
 * Makes a title bar button whose icon is painted in the theme's app bar foreground, at creation
 * and again on every style change.
 */
#include "widgets/app_bar_icon_button.h"

#include "services/app_style_service.h"

#include <QToolButton>

QToolButton *appBarIconButton(const QString &name, QIcon (*paint)(const QColor &, int), QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    const auto repaint = [button, paint] {
        button->setIcon(paint(AppStyleService::instance().getCurrentTheme().appBar.foreground, 22));
    };
    repaint();
    // With the button as context object, the connection ends when the button is destroyed.
    QObject::connect(&AppStyleService::instance(), &AppStyleService::styleChanged, button, repaint);
    return button;
}
