#pragma once

#include <QHash>
#include <QStyledItemDelegate>

// Paints the card of one audit-log entry of an AuditLogListModel: the time at the left and at
// the right the grey badge of the user name and the operation badge in its colour (bold text
// on the same colour at 10 %); the orange entity-type badge and the entity name in bold; the
// change summary in at most two lines and the note in one, each cut with an ellipsis. The
// trailing loading row is a centred progress ring.
class AuditLogCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The lines of the change summary at a card of `rowWidth`: at most two, the last cut with "…".
    static QStringList summaryLines(const QString &summary, const QFont &base, int rowWidth);

private:
    // The summary's line count per entry id at the width measured last: a long list lays out
    // every row again on each page appended, and wrapping text is the dear part of it.
    mutable QHash<qint64, int> _summaryLineCounts;
    mutable int _measuredWidth = -1;
};
