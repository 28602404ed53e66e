/*
 * Turns the target text of a notification into a route and opens it if the rules allow. `navigate`
 * first normalizes the text, then checks the route against the navigator and the alias table, then
 * checks for a current workspace, and only then changes the page stack. The three tables are built
 * on first use and never change afterwards. The workspace and tab sets are matched against
 * normalized routes, so their entries must be spelled exactly as the routes in the alias table.
 */
#include "views/notifications/system_notification_navigation.h"

#include "app/navigator.h"
#include "feedback/snack_bar_extension.h"
#include "services/api_service.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace {
// The table is written by route for reading but returned by text for lookup: the "/audit-logs" row
// becomes three entries, "audit_logs", "/audit_logs" and "/audit-logs", each giving "/audit-logs".
// A new row also makes its route one that a notification may open.
QHash<QString, QString> buildAliases() {
    // Route -> the target texts that lead to it; dashed and underscored forms alike.
    const QList<std::pair<const char *, QStringList>> table = {
        {"/home", {"home", "/home"}},
        {"/workspace-dashboard-tab", {"workspace_dashboard", "/workspace_dashboard", "/workspace-dashboard"}},
        {"/feature_tools", {"feature_tools", "/feature_tools", "/feature-tools"}},
        {"/personal-center-tab", {"personal_center", "/personal_center", "/personal-center"}},
        {"/system_notifications", {"system_notifications", "/system_notifications", "/system-notifications"}},
        {"/data_compare", {"data_compare", "/data_compare", "/data-compare"}},
        {"/model_settings", {"model_settings", "/model_settings", "/model-settings"}},
        {"/auto_backup", {"auto_backup", "/auto_backup", "/auto-backup"}},
        {"/auto_backup_list", {"auto_backup_list", "/auto_backup_list", "/auto-backup-list"}},
        {"/server_config", {"server_config", "/server_config", "/server-config"}},
        {"/version_info", {"version_info", "/version_info", "/version-info"}},
        {"/help", {"help", "/help"}},
        {"/audit-logs", {"audit_logs", "/audit_logs", "/audit-logs"}},
        {"/account-settings", {"account_settings", "/account_settings", "/account-settings"}},
        {"/workspace-data-management", {"workspace_data_management", "/workspace_data_management", "/workspace-data-management"}},
        {"/data_assistant", {"data_assistant", "/data_assistant", "/data-assistant"}},
        {"/settings", {"settings", "/settings"}},
        {"/products", {"products", "/products"}},
        {"/customers", {"customers", "/customers"}},
        {"/suppliers", {"suppliers", "/suppliers"}},
        {"/employees", {"employees", "/employees"}},
        {"/purchases", {"purchases", "/purchases"}},
        {"/sales", {"sales", "/sales"}},
        {"/returns", {"returns", "/returns"}},
        {"/income", {"income", "/income"}},
        {"/remittance", {"remittance", "/remittance"}},
    };
    QHash<QString, QString> aliases;
    // Each text should stand in one row only: inserting it again would silently replace the
    // earlier route.
    for (const auto &[route, texts] : table)
        for (const QString &text : texts)
            aliases.insert(text, QString::fromLatin1(route));
    return aliases;
}

// Tells the user and the log the target as it was published, not the normalized route, so that the
// notification at fault can be recognised.
void refuse(QWidget *context, const QString &target) {
    qInfo().noquote() << QStringLiteral("暂不支持的应用内跳转：") + target;
    showPlainSnackBar(context, QStringLiteral("暂不支持的应用内跳转：") + target);
}
} // namespace

const QHash<QString, QString> &SystemNotificationNavigation::aliases() {
    static const QHash<QString, QString> table = buildAliases();
    return table;
}

// A route added here must also be in the alias table to have any effect, since `navigate` refuses
// other routes before it looks at this set.
const QSet<QString> &SystemNotificationNavigation::workspaceBoundRoutes() {
    // The backup screens list and make the current workspace's backups, so they need one too.
    static const QSet<QString> routes = {
        QStringLiteral("/products"),  QStringLiteral("/customers"), QStringLiteral("/suppliers"),
        QStringLiteral("/employees"), QStringLiteral("/purchases"), QStringLiteral("/sales"),
        QStringLiteral("/returns"),   QStringLiteral("/income"),    QStringLiteral("/remittance"),
        QStringLiteral("/workspace-data-management"), QStringLiteral("/data_assistant"),
        QStringLiteral("/audit-logs"), QStringLiteral("/auto_backup"), QStringLiteral("/auto_backup_list"),
    };
    return routes;
}

const QSet<QString> &SystemNotificationNavigation::tabRoutes() {
    static const QSet<QString> routes = {QStringLiteral("/home"), QStringLiteral("/workspace-dashboard-tab"),
                                         QStringLiteral("/feature_tools"), QStringLiteral("/personal-center-tab")};
    return routes;
}

// " sales " is trimmed, found in the table and gives "/sales"; "reports" is not in it and gives
// "/reports", which `navigate` then refuses. A result is therefore not yet a route that may be
// opened.
QString SystemNotificationNavigation::normalizeTarget(const QString &target) {
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (const auto it = aliases().constFind(trimmed); it != aliases().constEnd())
        return *it;
    return trimmed.startsWith(QLatin1Char('/')) ? trimmed : QLatin1Char('/') + trimmed;
}

// `target` is taken by value because the coroutine can outlive the caller's string. All checks run
// before the first suspension, so `context` is used only while the caller still vouches for it.
QCoro::Task<bool> SystemNotificationNavigation::navigate(QWidget *context, QString target) {
    const QString route = normalizeTarget(target);
    if (route.isEmpty())
        co_return false;
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    // Whoever publishes a notification names its target: only the alias table's routes open.
    const bool known = navigator && navigator->routes().contains(route);
    // Compares with the table's values, not its keys, so a route such as
    // "/workspace-dashboard-tab", which is no alias text itself, is accepted when written out in
    // full. Being registered with the navigator is not enough on its own.
    const bool allowed = std::any_of(aliases().begin(), aliases().end(), [&route](const QString &r) { return r == route; });
    if (!known || !allowed) {
        refuse(context, target);
        co_return false;
    }
    // The user is taken to the workspace tab to choose one, but the target is not remembered: the
    // result is false and the notification's entry has to be used again. From here on `navigator`
    // is not null, as `known` required it.
    if (workspaceBoundRoutes().contains(route) && !ApiService::instance().getWorkspaceId()) {
        showPlainSnackBar(context, QStringLiteral("请先进入一个工作台，再使用该通知入口"));
        navigator->pushNamedAndRemoveAll(QStringLiteral("/workspace-dashboard-tab"));
        co_return false;
    }
    // A tab replaces the stack, so there is no closing to wait for and the result comes at once.
    if (tabRoutes().contains(route)) {
        navigator->pushNamedAndRemoveAll(route);
        co_return true;
    }
    // Suspends until the pushed page is closed. Nothing after this touches `context` or
    // `navigator`, either of which may be gone by then.
    co_await navigator->pushNamedForResult(route);
    co_return true;
}
