#pragma once

// One flat statement table: a line per row in display order under the given columns, and an
// optional last "小计" line styled through roles (its background, the chip, the coloured sum).

#include "views/statements/statement_columns.h"

#include <QAbstractTableModel>

#include <optional>

class StatementTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Subtotal {
        double amount = 0;
        QColor amountColour;
        QColor chipColour;
        QColor background;
    };

    explicit StatementTableModel(QObject *parent = nullptr);

    void setContent(QList<Json> rows, QList<StatementColumn> columns, std::optional<Subtotal> subtotal = std::nullopt);
    QList<StatementColumn> columns() const { return _columns; }

    // The subtotal lines of the separated tables: business red when negative, else green;
    // payment green when negative, else red.
    static Subtotal businessSubtotal(const QList<Json> &rows);
    static Subtotal paymentSubtotal(const QList<Json> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant _subtotalData(StatementColumn column, int role) const;

    QList<Json> _rows;
    QList<StatementColumn> _columns;
    std::optional<Subtotal> _subtotal;
};
