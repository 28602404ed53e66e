#pragma once

#include <QWidget>

#include <QCoroTask>

#include <functional>

class QLabel;

// Tab 0 of the home screen until the workspace dashboard is built: it lists the user's
// workspaces once at start and reports the total of unread member activity (none yet).
class WorkspaceDashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceDashboardScreen(std::function<void(int)> onTotalNotificationCountChanged = {}, QWidget *parent = nullptr);

    // Told the total of unread activity over the user's cloud workspaces.
    std::function<void(int)> onTotalNotificationCountChanged;
    bool isLoaded() const { return _loaded; }

private:
    QCoro::Task<> _load();

    QLabel *_text;
    bool _loaded = false;
};
