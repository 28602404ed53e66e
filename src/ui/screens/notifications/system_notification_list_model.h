#pragma once

#include "notifications/system_notification.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

// The cards of one history page, in the order shown. Each row is one notification; the
// display text is its title, and the roles below give what a card shows.
class SystemNotificationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        UnreadRole,
        PreviewRole, // the Markdown-stripped content, cut after 100 characters
        TimeRole,    // the relative time of the card
    };

    explicit SystemNotificationListModel(QObject *parent = nullptr);

    // Replaces the rows; `times` holds each row's time text.
    void setNotifications(const QList<SystemNotification> &notifications, const QStringList &times);
    const SystemNotification &notificationAt(int row) const { return _rows.at(row).notification; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        SystemNotification notification;
        QString preview;
        QString time;
    };
    QList<Row> _rows;
};

// Paints one card: the category icon and chips with the unread dot, the title, two lines of
// preview, the first three tags and the time. An unread card has a border in its category's
// colour and a bold title.
class SystemNotificationCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
