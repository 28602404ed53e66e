#pragma once

#include "notifications/system_notification.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QList>
#include <QPointer>
#include <QSet>

#include <QCoroTask>

class NotificationMarkdownContent;
class QWidget;

// How a notification's pop-up was closed. A dialog closed otherwise (Escape, destroyed with
// its window) gives QDialog::Rejected, which counts as `dismissed`.
enum class _NotificationDialogResult { dismissed = 1, linkHandled = 2, navigateHandled = 3 };

// The queue of unread system notifications shown one at a time as pop-ups, the most urgent
// and newest first. Every pop-up that closes, however, is dismissed on the server, so a
// notification pops up once. Fed by the shell screens; emptied by `reset` at sign-out.
class SystemNotificationPopup {
public:
    // Queues the notifications not already queued or on screen and, unless the queue is being
    // worked through, starts showing them over `context`.
    static void showNotificationQueue(QWidget *context, const QList<SystemNotification> &notifications);
    // Drops a queued notification (opened elsewhere); a dialog already open stays.
    static void removePendingNotification(qint64 id);
    // Forgets the queue; a dialog already open stays, and its close still dismisses it.
    static void reset();

    // The state, for tests.
    static QList<SystemNotification> pendingQueue();
    static QSet<qint64> processingIds();
    static bool isProcessing();
    // The screen the dialogs are opened on while the queue is worked through, else nullptr.
    static QWidget *queueContext();

private:
    static void _processQueue();
    static QCoro::Task<> _showDialog(SystemNotification notification, QPointer<QWidget> context, quint64 pass);
    // Ends the current pass: a dialog of it still open no longer moves the queue on.
    static void _endPass();
};

// The pop-up of one system notification: a header in the category's colour with the chips,
// title and tags, the scrolling Markdown content, the action button and "知道了". A press
// outside leaves it open; Escape closes it (dismissed).
class _NotificationDialog : public OverlayDialog {
    Q_OBJECT
public:
    _NotificationDialog(const SystemNotification &notification, QWidget *context);

    const SystemNotification &notification() const { return _notification; }

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    void _handleAction();

    SystemNotification _notification;
    QWidget *_header = nullptr;
    NotificationMarkdownContent *_content = nullptr;
    QWidget *_buttons = nullptr;
};
