#pragma once

#include "notifications/notification_service.h"
#include "utils/load_generation.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>

#include <optional>

#include <functional>

class LoadFailureBar;
class LoadStateView;
class NotificationListModel;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

// The workspace's activity notifications in a sheet over the bottom 70 % of the window: a
// header with the count and the "已读" and "清除" actions, then the cards, or a spinner, the
// error state with "重试", or the empty state. It loads when shown, on "重试", on F5 and after
// "已读"; when loads overlap, only the one started last is applied. It closes by Escape, a
// press outside or dragging it down.
class NotificationListSheet : public OverlayDialog {
    Q_OBJECT
public:
    NotificationListSheet(QWidget *context, qint64 workspaceId);

    qint64 workspaceId() const { return _workspaceId; }

    QCoro::Task<> loadNotifications();
    QCoro::Task<> markAllAsRead();
    QCoro::Task<> clearHistory();

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;
    QPoint topLeftOver(const QRect &window, const QSize &size) const override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _showState();
    // Runs one of the sheet's actions without waiting for it; a failure it does not handle is
    // printed.
    void _start(QCoro::Task<> (NotificationListSheet::*action)());

    const qint64 _workspaceId;
    NotificationService _notificationService;
    int _total = 0;
    bool _isLoading = true;
    // Why the newest load failed: the list it had stays under a line that says so, and with
    // none the failure takes the list's place.
    std::optional<QString> _loadFailure;
    bool _loadStarted = false;
    LoadGeneration _loads;
    std::optional<qreal> _dragStartY;

    NotificationListModel *_model;
    QLabel *_title;
    QPushButton *_markReadButton;
    QPushButton *_clearButton;
    LoadStateView *_failed;
    LoadFailureBar *_failureBar;
    QStackedWidget *_content;
    QListView *_list;
};

// Shows the notification list sheet of `workspaceId` over the window of `context` and returns
// once it has closed, whichever way; `onClosed` runs once then.
QCoro::Task<> showNotificationListSheet(QWidget *context, std::function<void()> onClosed, qint64 workspaceId);
