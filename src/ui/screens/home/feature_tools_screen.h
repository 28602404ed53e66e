#pragma once

#include <QWidget>

class ActionRow;
class CountBadge;

// Tab 1 of the home screen: the tools that need no current workspace, the system
// notifications (with the unread count over the bell) and the data comparison.
class FeatureToolsScreen : public QWidget {
    Q_OBJECT
public:
    explicit FeatureToolsScreen(QWidget *parent = nullptr);
    ~FeatureToolsScreen() override;

    CountBadge *unreadBadge() const { return _badge; }

private:
    void _onCountChanged(int count);
    void _push(QWidget *page);

    int _unreadCount = 0;
    CountBadge *_badge;
    quint64 _listener = 0;
};
