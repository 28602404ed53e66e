#pragma once

#include "models/online_user.h"

#include <QFrame>
#include <QList>

#include <QCoroTask>

#include <optional>

class QDialog;
class QLabel;

// The pill in the personal center's card with the number of the account's devices online now.
// It polls through the shared 5 s timer of UserStatusService (a failed read shows no count and is
// told to the page through loadFailureChanged) and, after every answer, has the
// notification toggles reloaded. While the toggle "show online devices" is off it takes no
// space, though the polling goes on.
class _OnlineUsersBadgeWidget : public QFrame {
    Q_OBJECT
public:
    explicit _OnlineUsersBadgeWidget(QWidget *parent = nullptr);
    ~_OnlineUsersBadgeWidget() override;

    int onlineCount() const { return _onlineCount; }
    bool isLoading() const { return _isLoading; }
    // Why the last read of the devices failed; none once one succeeded. The pill then shows no
    // count ("设备: —"), never a count of 0.
    const std::optional<QString> &loadFailure() const { return _failure; }
    // Reads the devices once more now (the polling goes on as before).
    void retry();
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

signals:
    // The last read failed (`loadFailure` says why) or, after a failure, succeeded.
    void loadFailureChanged();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> _initializeSettings();
    void _startListening();
    void _onUpdate(const QList<OnlineUser> &users, int count);
    void _onFailure(const QString &text);
    void _rebuild();
    bool _stillShown() const;

    int _onlineCount = 0;
    QList<OnlineUser> _onlineUsers;
    bool _isLoading = true;
    std::optional<QString> _failure;
    QLabel *_icon;
    QLabel *_text;
    QLabel *_arrow;
    quint64 _settingsListener = 0;
};
