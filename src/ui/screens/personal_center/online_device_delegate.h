#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// A row of the online-devices dialog: a circular avatar with the platform's icon, the device's
// title in bold over its subtitle lines, and a small dot in the primary colour at the row's end.
// The model gives the title (TitleRole), the subtitle lines (SubtitleRole, a QStringList) and the
// avatar's icon (Qt::DecorationRole); its display text is the whole row, title and lines.
class OnlineDeviceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole, SubtitleRole = Qt::UserRole + 2 };

    OnlineDeviceDelegate(const QColor &primary, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QColor _primary;
};
