#pragma once

// "<客户>的记录": what one customer bought ("购买", sales) and brought back ("退货", returns) in
// one table with a total row, filtered by product and date range, ordered by date with a tie
// between the two kinds, with nine figures and a CSV export. Pushed by the customer's detail
// dialog ("销售记录") with the customer's id and name. Every change of a filter or an order
// reads everything again.

#include "books/party_records.h"
#include "styling/material_colors.h"
#include "utils/json_utils.h"
#include "views/statements/party_records_screen.h"

// What sets the customer's records apart: the sales and returns, in orange.
struct CustomerRecordsKind : ProductRecordsKind<CustomerRecordsKind> {
    struct Repositories;
    using Sources = CustomerRecords::Sources;
    static constexpr const MaterialSwatch &swatch = MaterialColors::orange;

    static QString objectName() { return QStringLiteral("customerRecordsScreen"); }
    static const PartyRecords::RecordKinds &kinds() { return CustomerRecords::kinds(); }
    static PartyRecordsView::PageLook look();
    static QString emptyHint(const QString &product);
    // Reads products, sales and returns.
    static QCoro::Task<Sources> read(std::shared_ptr<Repositories> repos);
    static constexpr auto buildRows = &CustomerRecords::buildRows;
};

class CustomerRecordsScreen : public PartyRecordsScreen<CustomerRecordsKind> {
    Q_OBJECT
public:
    CustomerRecordsScreen(qint64 customerId, QString customerName, QWidget *parent = nullptr);
    // `openDateRange` opens the picker (the shared one when empty); tests script it.
    CustomerRecordsScreen(qint64 customerId, QString customerName, Clock clock, DateRangeOpener openDateRange,
                          QWidget *parent = nullptr);

    void toggleSalesFirst() { _toggleTie(); }
    void selectProduct(const QString &product) { _selectChoice(product); }
    // A quantity's text: none "0", a text read as a number ("abc" 0), by formatQuantity.
    static QString formatNumber(const Json &value);

    qint64 customerId() const { return partyId(); }
    QString customerName() const { return partyName(); }
    const QList<Product> &products() const { return loaded().products; }
    bool salesFirst() const { return tieFirst(); }
    QString selectedProduct() const { return selectedChoice(); }
};
