#include "app/route_table.h"

#include "screens/auth/login_screen.h"
#include "screens/home/home_placeholder_page.h"
#include "screens/main/feature_placeholder_page.h"
#include "screens/main/main_screen.h"
#include "screens/main/main_tiles.h"
#include "screens/notifications/system_notification_screen.h"
#include "screens/settings/server_config_screen.h"

#include <QWidget>

#include <algorithm>

namespace {
// A builder of a screen that takes no arguments.
template <typename Screen>
RouteTable::Builder plain() {
    return [](const QVariant &) -> QWidget * { return new Screen(); };
}
} // namespace

RouteTable RouteTable::application() {
    RouteTable t;
    t.add(QStringLiteral("/"), plain<LoginScreen>());
    t.add(QStringLiteral("/home"), plain<HomePlaceholderPage>());
    t.add(QStringLiteral("/server_config"), plain<ServerConfigScreen>());
    t.add(QStringLiteral("/system_notifications"), plain<SystemNotificationScreen>());
    t.add(QStringLiteral("/main"), plain<MainScreen>());
    // The workspace screen's tiles open pages that stand in for their screens until these land.
    for (const auto &page : mainTilePages())
        for (const MainTileGroup &group : page)
            for (const MainTile &tile : group.items)
                if (!t.contains(tile.route))
                    t.add(tile.route, [name = tile.name](const QVariant &) -> QWidget * { return new FeaturePlaceholderPage(name); });
    return t;
}

void RouteTable::add(const QString &name, Builder builder) { _builders.insert(name, std::move(builder)); }

QWidget *RouteTable::build(const QString &name, const QVariant &arguments) const {
    const auto it = _builders.constFind(name);
    if (it == _builders.constEnd())
        return nullptr;
    QWidget *page = (*it)(arguments);
    if (page)
        page->setProperty("routeName", name);
    return page;
}

QStringList RouteTable::names() const {
    QStringList out = _builders.keys();
    std::sort(out.begin(), out.end());
    return out;
}
