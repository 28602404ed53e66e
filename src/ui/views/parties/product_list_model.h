#pragma once

#include "models/records/product.h"
#include "views/parties/party_list_model.h"

#include <QHash>

// The rows of the product list, as shown: each product with the letter heading above its card
// (the name order only), its change tint, its stock line and its supplier's name. The roles
// the party lists share keep their numbers, so the party card painting reads them alike.
class ProductListModel : public EntityRowsModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = PartyListModel::IdRole,
        UserIdRole = PartyListModel::UserIdRole,
        NameRole = PartyListModel::NameRole,
        DescriptionRole = PartyListModel::NoteRole, // "" when none
        AvatarTextRole = PartyListModel::AvatarTextRole, // the name's first character as it stands, "" for none
        LetterHeadingRole = PartyListModel::LetterHeadingRole,
        TintRole = PartyListModel::TintRole,
        HighlightOpRole = PartyListModel::HighlightOpRole,
        StockLineRole = PartyListModel::HighlightOpRole + 1, // "库存: 5 斤"
        SupplierNameRole, // the supplier's name, "未知" when not loaded, "" for a product without one
    };

    explicit ProductListModel(QObject *parent = nullptr);

    // Replaces the rows; `headings` as PartyListModel::setRows. `supplierNames` maps the loaded
    // suppliers' ids to their names.
    void setRows(QList<Product> rows, QStringList headings, QHash<qint64, QString> supplierNames);

    const Product &product(int row) const { return _rows.at(row); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> highlightRoles() const override { return {TintRole, HighlightOpRole}; }

private:
    QList<Product> _rows;
    QHash<qint64, QString> _supplierNames;
};
