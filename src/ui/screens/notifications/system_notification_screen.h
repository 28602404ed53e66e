#pragma once

#include "notifications/system_notification.h"
#include "utils/json_utils.h"
#include "utils/load_generation.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class LoadFailureBar;
class LoadStateView;
class QLabel;
class QListView;
class SystemNotificationListModel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// "系统通知": every system notification the server keeps for the user, page by page, read and
// unread. Opening one marks it read (on the server, here and in the pop-up queue) and shows
// it in its detail page.
class SystemNotificationScreen : public QWidget {
    Q_OBJECT
public:
    explicit SystemNotificationScreen(Clock clock = systemClock(), QWidget *parent = nullptr);

    // Loads a page (1 when the screen opens and on refresh). A page that does not come leaves
    // the one shown under a line that says why, or, with none shown, shows why in its place.
    QCoro::Task<> loadNotifications(int page = 1);
    void openDetail(const SystemNotification &notification);

    // Server times at UTC+8 (see ChinaTime), for the cards and the detail page.
    static std::optional<QDateTime> parseToUtc8(const QString &text);
    // "刚刚", "N分钟前", "N小时前", "N天前", else the date; an unreadable text as it came.
    static QString formatTime(const QString &text, std::chrono::system_clock::time_point now);
    // "2024-03-05 09:07"; an unreadable text as it came.
    static QString formatFullTime(const QString &text);
    // The content as plain text for the cards' preview.
    static QString stripMarkdown(const QString &text);
    // The preview of a card: the stripped text, cut after 100 characters with "...".
    static QString preview(const QString &content);

    QList<SystemNotification> notifications() const { return _notifications; }
    QListView *listView() const { return _view; }

private:
    void _rebuild();
    QList<SystemNotification> _sortedNotifications() const;
    void _markNotificationReadLocally(qint64 id);
    QWidget *_pageRow();
    void _updateSortToggle();

    Clock _clock;
    QList<SystemNotification> _notifications;
    bool _isLoading = true;
    int _currentPage = 1;
    int _totalPages = 1;
    int _total = 0;
    bool _sortByTime = false;
    LoadGeneration _loads;
    // Why the newest load failed, and the page it asked for ("重试" asks again).
    std::optional<QString> _failure;
    int _failedPage = 1;

    QToolButton *_sortToggle;
    QStackedWidget *_body;
    QLabel *_totalLabel;
    QListView *_view;
    LoadFailureBar *_failureBar;
    LoadStateView *_failed;
    SystemNotificationListModel *_model;
    QVBoxLayout *_pageRowHost;
    // The rows as shown (sorted or not), for opening one.
    QList<SystemNotification> _shown;
};

// "通知详情": one system notification in full, with its action button.
class _NotificationDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit _NotificationDetailPage(const SystemNotification &notification, QWidget *parent = nullptr);

    const SystemNotification &notification() const { return _notification; }

private:
    void _runAction();

    SystemNotification _notification;
};
