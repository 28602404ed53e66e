#pragma once

#include "books/entity_list_core.h"
#include "notifications/highlight_info.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStringList>
#include <QVariant>

#include <optional>

// What the rows of every master-data list share: the letter heading above a card (the name
// order only) and the change tint of the rows. A subclass keeps its records and calls
// `resetRows` when they are replaced.
class EntityRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The roles every list has; a subclass numbers its own from `FirstOwnRole`.
    enum SharedRole {
        IdRole = Qt::UserRole + 1,
        UserIdRole,
        NameRole, // Qt::DisplayRole too
        FirstOwnRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setHighlight(HighlightInfo highlight);

    int rowCount(const QModelIndex &parent = {}) const override;

    // The row tint of a highlight operation: green 50 for "CREATE", blue 50 for "UPDATE",
    // an invalid colour otherwise.
    static QColor tintOf(const std::optional<QString> &op);

protected:
    // Replaces the rows: `assign` swaps the records in, which now number `count`.
    // `headings` (ShownRows::headings) stand above the rows only when there is one per row.
    template <typename Assign>
    void resetRows(qsizetype count, QStringList headings, Assign assign) {
        beginResetModel();
        assign();
        _count = count;
        _headings = headings.size() == count ? std::move(headings) : QStringList();
        endResetModel();
    }
    // Lets the rows a reset replaced go: a long list on a thread of the pool, since freeing
    // 100,000 records takes longer than a frame.
    template <typename T>
    static void releaseRows(QList<T> old) {
        if (old.size() >= kLongList)
            releaseOffThread(std::move(old));
    }
    QString heading(int row) const { return row < _headings.size() ? _headings.at(row) : QString(); }
    // The shared roles of `record`; none for any other role.
    template <typename T>
    std::optional<QVariant> sharedData(const T &record, int role) const {
        switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return QVariant(record.name);
        case IdRole:
            return QVariant(record.id);
        case UserIdRole:
            return QVariant(record.userId);
        default:
            return std::nullopt;
        }
    }
    // The tint (`tintRole`) or the operation's text of a row.
    QVariant highlightData(int role, int tintRole, qint64 id, const std::optional<QString> &createdAt,
                           const std::optional<QString> &updatedAt) const;
    // The roles `setHighlight` changes.
    virtual QList<int> highlightRoles() const = 0;

private:
    static constexpr qsizetype kLongList = 10000;
    qsizetype _count = 0;
    QStringList _headings;
    HighlightInfo _highlight;
};
