#pragma once

#include "models/online_user.h"

#include <QFrame>
#include <QList>

#include <QCoroTask>

class QDialog;
class QLabel;

// The pill in the personal center's card with the number of the account's devices online now.
// It polls through the shared 5 s timer of UserStatusService and, after every answer, has the
// notification toggles reloaded. While the toggle "show online devices" is off it takes no
// space, though the polling goes on.
class _OnlineUsersBadgeWidget : public QFrame {
    Q_OBJECT
public:
    explicit _OnlineUsersBadgeWidget(QWidget *parent = nullptr);
    ~_OnlineUsersBadgeWidget() override;

    int onlineCount() const { return _onlineCount; }
    bool isLoading() const { return _isLoading; }
    QLabel *textLabel() const { return _text; }
    // The dialog of the last values (its title, the list or "暂无在线设备", "关闭").
    QDialog *showOnlineUsersDialog();

    // What a device row shows: its title, its subtitle lines and the kind of icon.
    enum class DeviceIcon { phone, computer, devices };
    struct DeviceRow {
        QString title;
        QStringList subtitle;
        DeviceIcon icon;
    };
    static DeviceRow deviceRow(const OnlineUser &device);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> _initializeSettings();
    void _startListening();
    void _onUpdate(const QList<OnlineUser> &users, int count);
    void _rebuild();
    bool _stillShown() const;

    int _onlineCount = 0;
    QList<OnlineUser> _onlineUsers;
    bool _isLoading = true;
    QLabel *_icon;
    QLabel *_text;
    QLabel *_arrow;
    quint64 _settingsListener = 0;
};
