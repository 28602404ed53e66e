#pragma once

#include "views/parties/party_list_page.h"

// The rows of the customer list.
class CustomerListModel : public PartyListModel {
    Q_OBJECT
public:
    using PartyListModel::PartyListModel;
};

// "客户": the party list configured for the workspace's customers, in orange; a card opens the
// customer's detail dialog with its statement, dealings and sales records.
class CustomerScreen : public PartyListPage {
    Q_OBJECT
public:
    // The dialogs the screen opens, replaceable so tests can give their answers.
    struct Openers {
        // The delete confirmation and the error dialog.
        ListScreenOpener list;
        // The add or edit dialog, running `save` before it closes (PartyListOpeners::partyDialog).
        std::function<QCoro::Task<std::optional<Json>>(QWidget *context, std::optional<Json> customer, RecordSave save)>
            customerDialog;
    };
    static Openers defaultOpeners();

    explicit CustomerScreen(Openers openers = defaultOpeners(), QWidget *parent = nullptr);
    ~CustomerScreen() override;

    QCoro::Task<> fetchCustomers(bool isRefresh = false) { return fetchParties(isRefresh); }
    void filterCustomers() { filterParties(); }
    QCoro::Task<> addCustomer() { return addParty(); }
    QCoro::Task<> editCustomer(Customer customer) { return editParty(std::move(customer)); }
    QCoro::Task<> deleteCustomer(Customer customer) { return deleteParty(std::move(customer)); }
    // Opens the customer's detail dialog with its statement, dealings and sales records.
    void showCustomerDetailDialog(const Customer &customer);
    // Push the customer's dealings and sales records above this screen.
    void viewCustomerTransactions(qint64 customerId, const QString &customerName);
    void viewCustomerRecords(qint64 customerId, const QString &customerName);

    const QList<Customer> &customers() const { return parties(); }
    const QList<Customer> &filteredCustomers() const { return filteredParties(); }
    CustomerListModel *model() const { return _model; }

protected:
    void _showDetailDialog(const Party &party) override { showCustomerDetailDialog(party); }

private:
    CustomerScreen(Openers openers, CustomerListModel *model, QWidget *parent);

    CustomerListModel *_model;
};
