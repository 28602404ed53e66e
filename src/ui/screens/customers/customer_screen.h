#pragma once

#include "models/highlight_info.h"
#include "models/party.h"
#include "repositories/customer_repository.h"
#include "utils/entity_list_core.h"
#include "utils/json_utils.h"
#include "utils/load_generation.h"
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
class BusySpinner;
class PartyCardDelegate;
class PositionedListView;
class PullToRefresh;
class RecordSearchField;
class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

// The rows of the customer list.
class CustomerListModel : public PartyListModel {
    Q_OBJECT
public:
    using PartyListModel::PartyListModel;
};

// "客户": every customer of the current workspace, loaded at once and then searched, filtered,
// sorted and indexed by pinyin letter here. Adds, edits and deletes customers through the
// customer repository and tints the ones other members of a server workspace created or changed.
class CustomerScreen : public QWidget {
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
    // A sort menu value ("created_desc"); anything that is not field and direction does nothing.
    void _applySortSelection(const QString &value);
    // The letter of the row at the top of the viewport, from the list's reported rows.
    void _handleVisibleItemsChanged();
    // Sets the current letter once the events of this turn have been handled; several calls in
    // one turn make one change, to the last letter.
    void _scheduleVisibleLetterUpdate(const QString &letter);
    // Scrolls the letter's first row to the top in 220 ms; completes after the scroll.
    QCoro::Task<> _jumpToLetter(QString letter);
    QCoro::Task<> _showFilterPanel();
    QCoro::Task<> _addCustomer();
    QCoro::Task<> _editCustomer(Customer customer);
    QCoro::Task<> _deleteCustomer(Customer customer);
    void _showErrorDialog(const QString &message);
    // Opens the customer's detail dialog, once the entity detail dialog exists.
    void _showCustomerDetailDialog(const Customer &customer);

    const QList<Customer> &customers() const { return _customers; }
    const QList<Customer> &filteredCustomers() const { return _filteredCustomers; }
    const QStringList &indexLetters() const { return _indexLetters; }
    const QHash<QString, int> &letterFirstIndex() const { return _letterFirstIndex; }
    const std::optional<QString> &currentLetter() const { return _currentLetter; }
    bool isLoading() const { return _isLoading; }
    bool isDeleteMode() const { return _isDeleteMode; }
    bool hasActiveFilter() const { return _hasActiveFilter; }
    bool isIdSearchMode() const { return _isIdSearchMode; }
    QString sortField() const { return _sortField; }
    bool sortAscending() const { return _sortAscending; }
    std::optional<qint64> creatorIdFilter() const { return _creatorIdFilter; }
    CustomerListModel *model() const { return _model; }
    PositionedListView *listView() const { return _list; }
    PartyCardDelegate *delegate() const { return _delegate; }

signals:
    void currentLetterChanged(const QString &letter);
    // A load has ended and its result (if still the newest) is applied.
    void loadFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildBody();
    QAbstractScrollArea *_buildEmptyView();
    QWidget *_buildBottomBar();
    void _buildSortMenu();
    QCoro::Task<std::optional<HighlightInfo>> _loadHighlightedIds();
    void _startReload();
    void _refresh();
    void _setDeleteMode(bool on);
    void _toggleIdSearchMode();
    void _updateBody();
    void _updateSearchButtons();
    void _updateSortMenu();
    // Runs one write, its failure shown in the error dialog.
    QCoro::Task<> _write(QString failureText, std::function<QCoro::Task<>()> action);

    Openers _openers;
    std::shared_ptr<CustomerRepository> _repository;
    ApiService &_apiService;
    QList<Customer> _customers;
    QList<Customer> _filteredCustomers;
    bool _isDeleteMode = false;
    bool _isLoading = false;
    bool _hasActiveFilter = false;
    bool _isIdSearchMode = false;
    QString _sortField = QStringLiteral("name");
    bool _sortAscending = true;
    std::optional<qint64> _creatorIdFilter;
    QStringList _indexLetters;
    QHash<QString, int> _letterFirstIndex;
    std::optional<QString> _currentLetter;
    bool _letterUpdateScheduled = false;
    std::optional<QString> _pendingLetter;
    HighlightInfo _highlightInfo = HighlightInfo::empty();

    LoadGeneration _loads;
    int _refreshes = 0;
    EntitySortKeys _sortKeys;
    // `_customers` in the current order, with their search texts.
    SortedEntities<Customer> _sortedCustomers{partySearchTexts};

    CustomerListModel *_model;
    PartyCardDelegate *_delegate;
    QLabel *_countLabel = nullptr;
    QStackedWidget *_body = nullptr;
    BusySpinner *_spinner = nullptr;
    PullToRefresh *_pull = nullptr;
    PositionedListView *_list = nullptr;
    QAbstractScrollArea *_emptyView = nullptr;
    QLabel *_emptyTitle = nullptr;
    QLabel *_emptyHint = nullptr;
    RecordSearchField *_searchController = nullptr;
    QToolButton *_filterButton = nullptr;
    QToolButton *_deleteModeButton = nullptr;
    QToolButton *_sortButton = nullptr;
    QMenu *_sortMenu = nullptr;
};
