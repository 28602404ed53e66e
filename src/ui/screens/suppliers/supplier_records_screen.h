#pragma once

// "<供应商>的记录": everything bought from one supplier ("采购") and sent back to it ("退货",
// a purchase with a negative quantity) in one table with a total row, filtered by product and
// date range, ordered by date with a tie between the two kinds, with nine figures and a CSV
// export. Pushed with the supplier's id and name; it only reads. Every change of a filter or an
// order reads everything again.

#include "books/party_records.h"
#include "styling/material_colors.h"
#include "views/statements/party_records_screen.h"

// What sets the supplier's records apart: the purchases and returns to it, in blue.
struct SupplierRecordsKind : ProductRecordsKind<SupplierRecordsKind> {
    struct Repositories;
    using Sources = SupplierRecords::Sources;
    static constexpr const MaterialSwatch &swatch = MaterialColors::blue;

    static QString objectName() { return QStringLiteral("supplierRecordsScreen"); }
    static const PartyRecords::RecordKinds &kinds() { return SupplierRecords::kinds(); }
    static PartyRecordsView::PageLook look();
    static QString emptyHint(const QString &product);
    // Reads products and purchases.
    static QCoro::Task<Sources> read(std::shared_ptr<Repositories> repos);
    static constexpr auto buildRows = &SupplierRecords::buildRows;
};

class SupplierRecordsScreen : public PartyRecordsScreen<SupplierRecordsKind> {
    Q_OBJECT
public:
    SupplierRecordsScreen(qint64 supplierId, QString supplierName, QWidget *parent = nullptr);
    // `openDateRange` opens the picker (the shared one when empty); tests script it.
    SupplierRecordsScreen(qint64 supplierId, QString supplierName, Clock clock, DateRangeOpener openDateRange,
                          QWidget *parent = nullptr);

    void togglePurchaseFirst() { _toggleTie(); }
    void selectProduct(const QString &product) { _selectChoice(product); }
    static QString formatNumber(double value);

    qint64 supplierId() const { return partyId(); }
    QString supplierName() const { return partyName(); }
    const QList<Product> &products() const { return loaded().products; }
    bool purchaseFirst() const { return tieFirst(); }
    QString selectedProduct() const { return selectedChoice(); }
};
