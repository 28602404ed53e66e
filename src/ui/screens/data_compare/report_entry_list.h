#pragma once

#include "compare/comparison_report.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QStyledItemDelegate>

// The listed differences of one table of a comparison report, one row each.
class ReportEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    // DisplayRole: the tile's title ("+ 新增  <key>"); linesRole: its lines under the title.
    enum Role { linesRole = Qt::UserRole + 1, typeRole };

    explicit ReportEntryModel(QList<ReportEntry> entries, QObject *parent = nullptr);

    const ReportEntry &entry(int row) const { return _entries.at(row); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The tile's background: pale yellow (added), pale red (removed), pale blue (modified),
    // light grey (any other type).
    static QColor tileColour(const QString &type);

private:
    QList<ReportEntry> _entries;
    QList<QStringList> _lines;
};

// Paints an entry tile: the bold title, then its lines in small grey text (each cut with an
// ellipsis when too wide), on the type's background with a thin dark border.
class ReportEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
