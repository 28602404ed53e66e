#pragma once

// A flat table over rows that a screen keeps: the screen hands in the column titles, the
// number of rows and one function that gives a cell's data for a role (text, colour, font,
// the roles of StatementDelegate). No row is a widget.

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using CellData = std::function<QVariant(int row, int column, int role)>;

    explicit RecordTableModel(QStringList headers, QObject *parent = nullptr);

    // Replaces the content: `rows` lines whose cells `cell` describes.
    void setContent(int rows, CellData cell);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList _headers;
    int _rows = 0;
    CellData _cell;
};
