#pragma once

#include "notifications/notification_item.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>

// How a workspace-activity notification's card shows its operation and entity type.
namespace NotificationCardLook {
// "创建", "修改", "删除", "覆盖", or the operation text itself for any other.
QString operationVerb(const QString &operationType);
// Green, blue, red, purple, else grey.
QColor operationColour(const QString &operationType);
QIcon operationIcon(const QString &operationType, int size);
// The tag colour of an entity type; grey for an unknown one.
QColor entityTypeColour(const QString &entityType);
// "ID: <id>" when the card shows the record's id, else "".
QString idLine(const NotificationItem &item);
} // namespace NotificationCardLook

// The notifications of the list sheet, one row each, in the server's order. The detail lines
// are computed when a row is first asked for them and kept for that row.
class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TagRole = Qt::UserRole + 1, // the entity type's Chinese name
        SentenceRole,               // operator, a blank, verb and "了"
        NameRole,                   // the record's name, "" when absent
        TimeRole,
        DetailRole,
        IdLineRole,
        IsNewRole,
        OperationRole,
        EntityTypeRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setNotifications(QList<NotificationItem> notifications);
    const QList<NotificationItem> &notifications() const { return _items; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    QString detailAt(int row) const;

private:
    QList<NotificationItem> _items;
    mutable QHash<int, QString> _details;
};

// Paints one notification card: tint and border by read state, the dot, the operation icon and
// the id line on the left, the tag, sentence, name and time, then the grey box of detail lines.
class NotificationCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
