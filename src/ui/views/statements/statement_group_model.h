#pragma once

// The statement in day groups: one top-level row per date label (its label, its row count
// and its day chips), with the day's rows as children. In the unified form the children are
// the rows under the columns without date; in the separated form they are a "业务记录" heading
// with its column titles and the goods rows, then a "收付款记录" heading with its column
// titles and the money rows, each present only when the day has such rows. No subtotal lines.

#include "views/statements/statement_columns.h"

#include <QAbstractItemModel>

class StatementGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit StatementGroupModel(QObject *parent = nullptr);

    // The groups of StatementRows::groupByDate, in their order, with the party's columns and chips.
    void setGroups(const QList<StatementRows::DateGroup> &groups, bool separated,
                   StatementView::Counterparty party = StatementView::Counterparty::customer);
    bool isSeparated() const { return _separated; }
    // The label of a top-level row.
    QString label(int day) const;
    // The columns the rows of a section use (the tree's header shows the unified ones).
    QList<StatementColumn> sectionColumns(StatementView::Section section) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        StatementView::RowKind kind = StatementView::RowKind::record;
        StatementView::Section section = StatementView::Section::unified;
        int parent = -1;      // index of the day node, -1 for a day
        int rowInParent = 0;
        Json row;             // a record
        QString label;        // a day
        int count = 0;        // a day
        QList<SummaryChip::Chip> chips; // a day
        QList<int> children;  // a day
    };

    void _addSection(int day, StatementView::Section section, const QList<Json> &rows);
    int _addChild(int day, Node node);
    const Node *_node(const QModelIndex &index) const;

    bool _separated = false;
    StatementView::Counterparty _party = StatementView::Counterparty::customer;
    QList<Node> _nodes;
    QList<int> _days;
};
