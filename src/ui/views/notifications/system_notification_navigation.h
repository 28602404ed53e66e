#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <QCoroTask>

class QWidget;

// Opens the in-app target of a system notification ("products", "/data-compare", ...): a
// short name chosen by whoever publishes it. Only the routes of the alias table are opened;
// those that read a workspace's data need a current workspace.
class SystemNotificationNavigation {
public:
    // The route of a target: the alias table's route for a known text, else the trimmed text
    // with a leading "/"; "" for a blank target.
    static QString normalizeTarget(const QString &target);
    // Opens the target over `context`'s navigator: tab routes replace the whole stack, other
    // routes are pushed. Delivers true, once a pushed route is closed again, when a route was
    // opened; false when nothing was or the target was refused (told in a plain snack bar).
    // Never throws.
    static QCoro::Task<bool> navigate(QWidget *context, QString target);

    static const QHash<QString, QString> &aliases();
    // Routes that need a current workspace.
    static const QSet<QString> &workspaceBoundRoutes();
    // Routes that replace the whole stack.
    static const QSet<QString> &tabRoutes();
};
