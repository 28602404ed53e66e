#pragma once

// Paints the statement tables' cells from their roles: the tinted chips of the type column and
// of the "小计" line, and in the day groups the day rows (calendar icon, label, count chip,
// day chips, open/closed arrow) and the section headings. Everything else is painted as plain
// text with the model's colour and font.

#include <QStyledItemDelegate>

class QAbstractItemView;

class StatementDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `view` is the view it paints for: day rows ask it whether they are open and how wide
    // the viewport is.
    StatementDelegate(QAbstractItemView *view, int rowHeight);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The height of a day row at the given width.
    static int dayRowHeight(const QModelIndex &index, int width);

protected:
    // Day rows wrap their chips at the viewport's width: a new width lays the rows out again.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void _paintChipCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void _paintDay(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void _paintHeading(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    QAbstractItemView *_view;
    int _rowHeight;
    int _laidOutWidth = -1;
};
