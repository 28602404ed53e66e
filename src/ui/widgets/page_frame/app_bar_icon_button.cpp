/*
 * Makes a tool button that paints its icon once at creation and again on each style change.
 */
#include "widgets/page_frame/app_bar_icon_button.h"

#include "services/app_style_service.h"

#include <QToolButton>

QToolButton *appBarIconButton(const QString &name, MaterialIcons::Glyph glyph, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    const auto repaint = [button, glyph] {
        button->setIcon(appBarIcon(glyph));
    };
    repaint();
    // The lambda outlives this call, so it holds copies; the button as context ends the connection
    // with it.
    QObject::connect(&AppStyleService::instance(), &AppStyleService::styleChanged, button, repaint);
    return button;
}
