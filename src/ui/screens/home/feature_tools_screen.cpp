#include "screens/home/feature_tools_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "notifications/system_notification_service.h"
#include "screens/data_compare/data_compare_screen.h"
#include "screens/notifications/system_notification_screen.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/action_row.h"
#include "widgets/count_badge.h"
#include "widgets/page_frame/brand_banner.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

FeatureToolsScreen::FeatureToolsScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("featureToolsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new BrandBanner(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *heading = new QLabel(QStringLiteral("功能"), content);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 22px;"));
    column->addWidget(heading);

    const QColor green = MaterialColors::green.primary();
    auto *notices = new ActionRow(MaterialIcons::icon("notifications_none", green, 24), QStringLiteral("系统通知"),
                                  QStringLiteral("查看官方公告、版本更新、维护通知等"), content);
    notices->setObjectName(QStringLiteral("systemNotificationsCard"));
    _badge = new CountBadge(99, notices->iconLabel());
    connect(notices, &ActionRow::clicked, this, [this] { _push(new SystemNotificationScreen()); });
    auto *compare = new ActionRow(MaterialIcons::icon("find_in_page", green, 24), QStringLiteral("数据对比"),
                                  QStringLiteral("对比任意两侧数据源：Workspace 或 JSON 文件"), content);
    compare->setObjectName(QStringLiteral("dataCompareCard"));
    connect(compare, &ActionRow::clicked, this, [this] { _push(new DataCompareScreen()); });
    for (ActionRow *card : {notices, compare}) {
        card->setStyleSheet(QStringLiteral("ActionRow { background: white; border-radius: 12px; }"));
        column->addWidget(card);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    SystemNotificationService &service = SystemNotificationService::instance();
    _onCountChanged(service.unreadCount());
    _listener = service.addUnreadCountListener(this, [this](int count) {
        if (PageGuard(this))
            _onCountChanged(count);
    });
}

FeatureToolsScreen::~FeatureToolsScreen() { SystemNotificationService::instance().removeUnreadCountListener(_listener); }

void FeatureToolsScreen::_onCountChanged(int count) {
    _unreadCount = count;
    _badge->setCount(count);
    // Over the bell's top-right corner.
    _badge->move(_badge->parentWidget()->width() - _badge->width(), 0);
}

void FeatureToolsScreen::_push(QWidget *page) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(page);
    else
        delete page;
}
