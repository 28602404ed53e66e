#pragma once

#include "views/parties/party_list_page.h"

// "供应商": the party list configured for the workspace's suppliers, in blue; a card opens the
// supplier's detail dialog with its statement, transactions and purchase records.
class SupplierScreen : public PartyListPage {
    Q_OBJECT
public:
    // The dialogs the screen opens, replaceable so tests can give their answers.
    struct Openers {
        // The delete confirmation and the error dialog.
        ListScreenOpener list;
        // The add or edit dialog, running `save` before it closes (PartyListOpeners::partyDialog).
        std::function<QCoro::Task<std::optional<Json>>(QWidget *context, std::optional<Json> supplier, RecordSave save)>
            supplierDialog;
    };
    static Openers defaultOpeners();

    explicit SupplierScreen(Openers openers = defaultOpeners(), QWidget *parent = nullptr);
    ~SupplierScreen() override;

    QCoro::Task<> fetchSuppliers(bool isRefresh = false) { return fetchParties(isRefresh); }
    void filterSuppliers() { filterParties(); }
    QCoro::Task<> addSupplier() { return addParty(); }
    QCoro::Task<> editSupplier(Supplier supplier) { return editParty(std::move(supplier)); }
    QCoro::Task<> deleteSupplier(Supplier supplier) { return deleteParty(std::move(supplier)); }
    // Opens the supplier's detail dialog with its statement, transactions and purchase records.
    void showSupplierDetailDialog(const Supplier &supplier);
    // Push the supplier's statement, transactions and purchase records above this screen.
    void viewSupplierDetail(qint64 supplierId, const QString &supplierName);
    void viewSupplierTransactions(qint64 supplierId, const QString &supplierName);
    void viewSupplierRecords(qint64 supplierId, const QString &supplierName);

    const QList<Supplier> &suppliers() const { return parties(); }
    const QList<Supplier> &filteredSuppliers() const { return filteredParties(); }
    PartyListModel *model() const { return _model; }

protected:
    void _showDetailDialog(const Party &party) override { showSupplierDetailDialog(party); }

private:
    SupplierScreen(Openers openers, PartyListModel *model, QWidget *parent);

    PartyListModel *_model;
};
