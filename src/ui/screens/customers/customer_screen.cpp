#include "screens/customers/customer_screen.h"

#include "app/component_styles.h"
#include "app/navigator.h"
#include "app/page_guard.h"
#include "app/screen_action.h"
#include "app/snack_bar_extension.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_records_screen.h"
#include "screens/customers/customer_transactions_screen.h"
#include "screens/customers/customer_dialog.h"
#include "services/api_service.h"
#include "services/notification_service.h"
#include "utils/detached.h"
#include "utils/party_delete_texts.h"
#include "utils/when_all.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirm_dialog.h"
#include "widgets/entity_detail_dialog.h"
#include "widgets/entity_filter_panel.h"
#include "widgets/footer_widget.h"
#include "widgets/material_colors.h"
#include "widgets/page_app_bar.h"
#include "widgets/painted_icons.h"
#include "widgets/party_card_delegate.h"
#include "widgets/positioned_list_view.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/record_search_field.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const MaterialSwatch &kColour = MaterialColors::orange;

const PartyDeleteTexts &deleteTexts() {
    static const PartyDeleteTexts texts{QStringLiteral("客户"),
                                        QStringLiteral("客户"),
                                        QStringLiteral("未知客户"),
                                        {{QStringLiteral("sales"), QStringLiteral("销售记录")},
                                         {QStringLiteral("returns"), QStringLiteral("退货记录")},
                                         {QStringLiteral("income"), QStringLiteral("进账记录")}}};
    return texts;
}

// The body of a create or update from the dialog's result. `previousNote` is the edited
// customer's note: an emptied note is then sent as "" so the stored one is cleared, while a
// note that was and stays empty is left out.
PartyBody bodyFrom(const Json &result, const std::optional<std::optional<QString>> &previousNote) {
    PartyBody body;
    body.name = JsonUtils::optString(result, {"name"}).value_or(QString());
    std::optional<QString> note = JsonUtils::optString(result, {"note"});
    if (note && note->isEmpty())
        note.reset();
    if (!note && previousNote && previousNote->has_value() && !(*previousNote)->isEmpty())
        note = QString();
    body.note = std::move(note);
    return body;
}

} // namespace

CustomerScreen::Openers CustomerScreen::defaultOpeners() {
    return Openers{ListScreenOpener::standard(), [](QWidget *context, std::optional<Json> customer) {
                       return showCustomerDialog(context, std::move(customer));
                   }};
}

namespace {

EntityListPage::Look customerLook() {
    EntityListPage::Look look;
    look.title = QStringLiteral("客户");
    look.listTitle = QStringLiteral("客户列表");
    look.listIcon = PaintedIcons::people;
    look.emptyIcon = PaintedIcons::people;
    look.countText = QStringLiteral("共 %1 位客户");
    look.emptyTitle = QStringLiteral("暂无客户");
    look.filteredEmptyTitle = QStringLiteral("没有匹配的客户");
    look.emptyHint = QStringLiteral("点击下方 + 按钮添加客户");
    look.filteredEmptyHint = QStringLiteral("请尝试其他搜索条件");
    look.search = RecordSearchField::Texts{QStringLiteral("搜索客户..."), QStringLiteral("输入客户ID..."),
                                           QStringLiteral("按客户ID查找"), QStringLiteral("退出ID查找")};
    look.addToolTip = QStringLiteral("添加客户");
    look.deleteModeToolTip = QStringLiteral("开启删除模式");
    look.leaveDeleteModeToolTip = QStringLiteral("取消删除模式");
    look.listName = QStringLiteral("customerList");
    return look;
}

} // namespace

CustomerScreen::CustomerScreen(Openers openers, QWidget *parent)
    : CustomerScreen(std::move(openers), new CustomerListModel, new PartyCardDelegate(kColour), parent) {}

CustomerScreen::CustomerScreen(Openers openers, CustomerListModel *model, PartyCardDelegate *delegate, QWidget *parent)
    : EntityListPage(customerLook(), kColour, model, delegate, parent), _openers(std::move(openers)),
      _repository(std::make_shared<CustomerRepository>()), _apiService(ApiService::instance()), _model(model),
      _delegate(delegate) {
    setObjectName(QStringLiteral("customerScreen"));
    connect(_delegate, &CardButtonsDelegate::buttonClicked, this, [this](const QModelIndex &index, const QString &name) {
        if (index.row() >= _filteredCustomers.size())
            return;
        const Customer customer = _filteredCustomers.at(index.row());
        if (name == QLatin1String("edit"))
            detached(_editCustomer(customer), QStringLiteral("更新客户失败: "));
        else if (name == QLatin1String("delete"))
            detached(_deleteCustomer(customer), QStringLiteral("删除客户失败: "));
    });
    connect(_delegate, &CardButtonsDelegate::cardClicked, this, [this](const QModelIndex &index) {
        if (index.row() < _filteredCustomers.size())
            _showCustomerDetailDialog(_filteredCustomers.at(index.row()));
    });
    updateBody();
    detached(_fetchCustomers(), QStringLiteral("获取客户列表失败: "));
}

CustomerScreen::~CustomerScreen() = default;

void CustomerScreen::_deleteModeChanged(bool on) { _delegate->setDeleteMode(on); }

void CustomerScreen::_addPressed() { detached(_addCustomer(), QStringLiteral("添加客户失败: ")); }

void CustomerScreen::_reorderRows() { _sortedCustomers.setOrder(_sortField, _sortAscending, _sortKeys); }

// --- loading ---------------------------------------------------------------------------

QCoro::Task<> CustomerScreen::_fetchCustomers(bool isRefresh) {
    const quint64 load = _loads.start();
    const PageGuard self(this);
    auto repository = _repository;
    const ScreenActionOptions options = loadOptions(load, isRefresh, QStringLiteral("获取客户列表失败"));
    const std::function<QCoro::Task<>()> fetch = [this, self, load, repository]() -> QCoro::Task<> {
        auto [customers, highlight] = co_await whenAll(repository->getAllCustomers(), loadHighlight(QStringLiteral("customer")));
        if (!self || !_loads.isCurrent(load))
            co_return;
        _customers = std::move(customers);
        _sortedCustomers.setRecords(_customers, _sortField, _sortAscending, _sortKeys);
        if (highlight) {
            _highlightInfo = std::move(*highlight);
            _model->setHighlight(_highlightInfo);
        }
        _filterCustomers();
    };
    co_await runScreenAction(this, options, fetch);
}

void CustomerScreen::_startReload() { detached(_fetchCustomers(), QStringLiteral("获取客户列表失败: ")); }

void CustomerScreen::_refresh() { detached(_fetchCustomers(true), QStringLiteral("获取客户列表失败: ")); }

// --- filtering, order and letters -----------------------------------------------------

void CustomerScreen::_filterCustomers() {
    const EntityFilter filter = currentFilter();
    // Filtering the sorted rows keeps their order: the same rows as sorting the filtered ones.
    _filteredCustomers = _sortedCustomers.filtered(filter);
    LetterIndex index = buildLetterIndex(_filteredCustomers, _sortField, _sortKeys);
    QStringList rowLetters;
    if (!index.letters.isEmpty()) {
        rowLetters.reserve(_filteredCustomers.size());
        for (const Customer &customer : std::as_const(_filteredCustomers))
            rowLetters.push_back(_sortKeys.indexLetter(customer.name));
    }
    _model->setRows(_filteredCustomers, rowLetters);
    showRows(std::move(index), filter.isActive());
}

// --- writes ----------------------------------------------------------------------------

QCoro::Task<> CustomerScreen::_addCustomer() {
    const PageGuard self(this);
    const std::optional<Json> result = co_await _openers.customerDialog(this, std::nullopt);
    if (!self || !result)
        co_return;
    const PartyBody body = bodyFrom(*result, std::nullopt);
    auto repository = _repository;
    const std::function<QCoro::Task<QString>()> create = [repository, body]() -> QCoro::Task<QString> {
        co_await repository->createCustomer(body);
        co_return QStringLiteral("客户添加成功");
    };
    co_await runWrite(QStringLiteral("添加客户失败"), create);
}

QCoro::Task<> CustomerScreen::_editCustomer(Customer customer) {
    const PageGuard self(this);
    const std::optional<Json> result = co_await _openers.customerDialog(this, customer.toJson());
    if (!self || !result)
        co_return;
    const PartyBody body = bodyFrom(*result, customer.note);
    auto repository = _repository;
    const qint64 id = customer.id;
    const std::function<QCoro::Task<QString>()> update = [repository, id, body]() -> QCoro::Task<QString> {
        co_await repository->updateCustomer(id, body);
        co_return QStringLiteral("客户更新成功");
    };
    co_await runWrite(QStringLiteral("更新客户失败"), update);
}

QCoro::Task<> CustomerScreen::_deleteCustomer(Customer customer) {
    const PageGuard self(this);
    auto repository = _repository;
    RelatedRecordCounts counts;
    try {
        counts = co_await repository->getCustomerRelatedRecords(customer.id);
    } catch (const ApiError &e) {
        qInfo().noquote() << QStringLiteral("查询关联记录失败: ") + e.message;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("查询关联记录失败: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    const qint64 total = counts.total();
    const ConfirmDialog::Look look{total > 0 ? QStringLiteral("确认删除") : QStringLiteral("确认"), total > 0, total > 0};
    const bool confirmed = co_await _openers.list.confirmWithLook(
        this, QStringLiteral("确认删除"), partyDeleteMessage(deleteTexts(), customer.name, counts), look);
    if (!self || !confirmed)
        co_return;
    const qint64 id = customer.id;
    const QString done = partyDeletedText(deleteTexts(), customer.name, total);
    const std::function<QCoro::Task<QString>()> remove = [repository, id, done]() -> QCoro::Task<QString> {
        co_await repository->deleteCustomer(id);
        co_return done;
    };
    co_await runWrite(QStringLiteral("删除客户失败"), remove);
}

void CustomerScreen::_showErrorDialog(const QString &message) {
    if (PageGuard(this))
        _openers.list.showError(this, message);
}

void CustomerScreen::_showCustomerDetailDialog(const Customer &customer) {
    const qint64 id = customer.id;
    const QString name = customer.name;
    const QPointer<CustomerScreen> self(this);
    // The pages are pushed above this screen; the dialog waits beneath them.
    QList<EntityActionButton> actions{
        {PaintedIcons::receiptLong(MaterialColors::green.primary(), 18), QStringLiteral("对账单"),
         MaterialColors::green.primary(),
         [self, id, name] {
             if (Navigator *navigator = self ? Navigator::of(self) : nullptr)
                 navigator->push(new CustomerDetailScreen(id, name));
         }},
        {PaintedIcons::wallet(MaterialColors::purple.primary(), 18), QStringLiteral("往来记录"),
         MaterialColors::purple.primary(),
         [self, id, name] {
             if (self)
                 self->_viewCustomerTransactions(id, name);
         }},
        {PaintedIcons::viewList(MaterialColors::blue.primary(), 18), QStringLiteral("销售记录"),
         MaterialColors::blue.primary(),
         [self, id, name] {
             if (self)
                 self->_viewCustomerRecords(id, name);
         }},
    };
    EntityDetailDialog::open(QStringLiteral("customer"), QStringLiteral("客户"), id, name, customer.toJson(), kColour,
                             std::move(actions), this);
}

void CustomerScreen::_viewCustomerTransactions(qint64 customerId, const QString &customerName) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new CustomerTransactionsScreen(customerId, customerName));
}

void CustomerScreen::_viewCustomerRecords(qint64 customerId, const QString &customerName) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new CustomerRecordsScreen(customerId, customerName));
}
