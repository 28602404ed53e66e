#pragma once

// The data and changes tables of the audit-log detail dialog: a small read-only model of texts
// and a table view that takes the height of all its rows (the dialog's body scrolls, not the
// table) and shares its width among the columns in fixed proportions.

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTableView>

class DetailTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The most of one value a cell shows.
    static constexpr qsizetype maxCellChars = 20000;

    struct Row {
        QStringList cells;
        QColor background;                 // invalid: plain
        QList<QColor> foregrounds = {};    // per cell; invalid or missing: the normal colour
        QList<bool> bold = {};             // per cell
    };

    DetailTableModel(QStringList header, QList<Row> rows, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList _header;
    QList<Row> _rows;
    int _columns;
};

class FittedTableView : public QTableView {
    Q_OBJECT
public:
    // `weights`: the columns' shares of the width (2 : 3, 2 : 2 : 2 : 1); a header is shown
    // when the model has one.
    FittedTableView(DetailTableModel *model, QList<int> weights, QWidget *parent);

    // Lays the columns and rows out for a table `width` wide and takes the height they need;
    // the view does this itself whenever it is resized or shown.
    void fitToWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _fit();

    QList<int> _weights;
    int _fitting = 0;
};
