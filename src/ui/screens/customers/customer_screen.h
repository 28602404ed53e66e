#pragma once

#include "models/highlight_info.h"
#include "models/party.h"
#include "repositories/customer_repository.h"
#include "utils/entity_list_core.h"
#include "utils/json_utils.h"
#include "utils/load_generation.h"
#include "widgets/entity_list_page.h"
#include "widgets/list_screen_opener.h"
#include "widgets/party_list_model.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class PartyCardDelegate;

// The rows of the customer list.
class CustomerListModel : public PartyListModel {
    Q_OBJECT
public:
    using PartyListModel::PartyListModel;
};

// "客户": every customer of the current workspace, loaded at once and then searched, filtered,
// sorted and indexed by pinyin letter here. Adds, edits and deletes customers through the
// customer repository and tints the ones other members of a server workspace created or changed.
class CustomerScreen : public EntityListPage {
    Q_OBJECT
public:
    // The dialogs the screen opens, replaceable so tests can give their answers.
    struct Openers {
        // The delete confirmation and the error dialog.
        ListScreenOpener list;
        std::function<QCoro::Task<std::optional<Json>>(QWidget *context, std::optional<Json> customer)> customerDialog;
    };
    static Openers defaultOpeners();

    explicit CustomerScreen(Openers openers = defaultOpeners(), QWidget *parent = nullptr);
    ~CustomerScreen() override;

    // Loads the customers and the tint together; a refresh keeps the rows on screen meanwhile.
    QCoro::Task<> _fetchCustomers(bool isRefresh = false);
    // Rebuilds the shown rows, the letter index and the filter flag from the loaded customers.
    void _filterCustomers();
    QCoro::Task<> _addCustomer();
    QCoro::Task<> _editCustomer(Customer customer);
    QCoro::Task<> _deleteCustomer(Customer customer);
    void _showErrorDialog(const QString &message) override;
    // Opens the customer's detail dialog with its statement, dealings and sales records.
    void _showCustomerDetailDialog(const Customer &customer);
    // Push the customer's dealings and sales records above this screen.
    void _viewCustomerTransactions(qint64 customerId, const QString &customerName);
    void _viewCustomerRecords(qint64 customerId, const QString &customerName);

    const QList<Customer> &customers() const { return _customers; }
    const QList<Customer> &filteredCustomers() const { return _filteredCustomers; }
    CustomerListModel *model() const { return _model; }
    PartyCardDelegate *delegate() const { return _delegate; }

protected:
    void _filterRows() override { _filterCustomers(); }
    void _reorderRows() override;
    int shownRowCount() const override { return int(_filteredCustomers.size()); }
    QString shownRowName(int row) const override { return _filteredCustomers.at(row).name; }
    bool hasLoadedRows() const override { return !_customers.isEmpty(); }
    void _refresh() override;
    void _addPressed() override;
    void _deleteModeChanged(bool on) override;

private:
    CustomerScreen(Openers openers, CustomerListModel *model, PartyCardDelegate *delegate, QWidget *parent);
    void _startReload() override;

    Openers _openers;
    std::shared_ptr<CustomerRepository> _repository;
    ApiService &_apiService;
    QList<Customer> _customers;
    QList<Customer> _filteredCustomers;
    HighlightInfo _highlightInfo = HighlightInfo::empty();
    // `_customers` in the current order, with their search texts.
    SortedEntities<Customer> _sortedCustomers{partySearchTexts};

    CustomerListModel *_model;
    PartyCardDelegate *_delegate;
};
