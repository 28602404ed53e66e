/*
 * Configures the shared party list for customers and connects it to the customer repository, the
 * add and edit dialog and three pages about one customer. The base drives the list through the
 * callables built in customerConfig. A card leads to showCustomerDetailDialog, whose buttons push
 * the statement, the dealings or the sales records on the navigator. Those pages get only the
 * customer's id and name, and do their own reading.
 */
#include "screens/customers/customer_screen.h"

#include "app/navigator.h"
#include "repositories/parties/customer_repository.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_dialog.h"
#include "screens/customers/customer_records_screen.h"
#include "screens/customers/customer_transactions_screen.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/parties/party_card_delegate.h"

#include <QPointer>

#include <memory>

namespace {

constexpr const MaterialSwatch &kColour = MaterialColors::orange;

PartyListConfig customerConfig() {
    PartyListConfig config;
    // A reference into `config`, so what is set through it is part of the returned value.
    EntityListPage::Look &look = config.look;
    look.title = QStringLiteral("客户");
    look.listTitle = QStringLiteral("客户列表");
    look.listIcon = "people";
    look.emptyIcon = "people";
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
    config.colour = kColour;
    config.objectName = QStringLiteral("customerScreen");
    config.entityType = QStringLiteral("customer");
    config.typeLabel = QStringLiteral("客户");
    // In the inner pairs the first text is a key and the second the label that goes with it; the
    // keys are not meant for display.
    config.deleteTexts = PartyDeleteTexts{QStringLiteral("客户"),
                                          QStringLiteral("客户"),
                                          QStringLiteral("未知客户"),
                                          {{QStringLiteral("sales"), QStringLiteral("销售记录")},
                                           {QStringLiteral("returns"), QStringLiteral("退货记录")},
                                           {QStringLiteral("income"), QStringLiteral("进账记录")}},
                                          {}};
    config.addedText = QStringLiteral("客户添加成功");
    config.updatedText = QStringLiteral("客户更新成功");
    config.loadFailure = QStringLiteral("获取客户列表失败");
    config.addFailure = QStringLiteral("添加客户失败");
    config.updateFailure = QStringLiteral("更新客户失败");
    config.deleteFailure = QStringLiteral("删除客户失败");
    // One repository serves all the callables below. Each holds a share of it, so it lives as long
    // as the last copy of the configuration or of a callable.
    auto repository = std::make_shared<CustomerRepository>();
    config.getPage = [repository](int page, int pageSize) { return repository->getCustomerListPage(page, pageSize); };
    config.create = [repository](PartyBody body) { return repository->createCustomer(std::move(body)); };
    // Takes the party as it was opened beside the new body, so the repository gets both the
    // earlier state and the change.
    config.update = [repository](Party opened, PartyBody body) { return repository->updateCustomer(opened, std::move(body)); };
    // `counted` may be none, and is passed on as it is.
    config.remove = [repository](Party shown, std::optional<RelatedRecordCounts> counted) {
        return repository->deleteCustomer(shown, std::move(counted));
    };
    config.relatedRecords = [repository](qint64 id) { return repository->getCustomerRelatedRecords(id); };
    config.get = [repository](qint64 id) { return repository->getCustomer(id); };
    return config;
}

} // namespace

CustomerScreen::Openers CustomerScreen::defaultOpeners() {
    // The lambda adds nothing to showCustomerDialog; it gives the function the form of a
    // replaceable opener.
    return Openers{ListScreenOpener::standard(), [](QWidget *context, std::optional<Json> customer, RecordSave save) {
                       return showCustomerDialog(context, std::move(customer), std::move(save));
                   }};
}

// Creates the model before the private constructor runs, because the same pointer must reach both
// the base class and `_model`, and the base is initialised before the member.
CustomerScreen::CustomerScreen(Openers openers, QWidget *parent)
    : CustomerScreen(std::move(openers), new CustomerListModel, parent) {}

// The openers are repacked into the base's own type, the customer dialog taking the place of the
// party dialog.
CustomerScreen::CustomerScreen(Openers openers, CustomerListModel *model, QWidget *parent)
    : PartyListPage(customerConfig(), PartyListOpeners{std::move(openers.list), std::move(openers.customerDialog)},
                    model, new PartyCardDelegate(kColour), parent),
      _model(model) {}

CustomerScreen::~CustomerScreen() = default;

void CustomerScreen::showCustomerDetailDialog(const Customer &customer) {
    // Id and name are copied because the button callbacks run later, when the `customer` reference
    // may no longer be valid.
    const qint64 id = customer.id;
    const QString name = customer.name;
    // The callbacks capture this pointer and not `this`: it turns null when the screen is
    // destroyed, and each callback tests it before use.
    const QPointer<CustomerScreen> self(this);
    // The pages are pushed above this screen; the dialog waits beneath them.
    QList<EntityActionButton> actions{
        {MaterialIcons::icon("receipt_long", MaterialColors::green.primary(), 18), QStringLiteral("对账单"),
         MaterialColors::green.primary(),
         [self, id, name] {
             // Nothing is built unless both the screen and a navigator are there, so no page is
             // left without an owner.
             if (Navigator *navigator = self ? Navigator::of(self) : nullptr)
                 navigator->push(new CustomerDetailScreen(id, name));
         }},
        {MaterialIcons::icon("account_balance_wallet", MaterialColors::purple.primary(), 18), QStringLiteral("往来记录"),
         MaterialColors::purple.primary(),
         [self, id, name] {
             if (self)
                 self->viewCustomerTransactions(id, name);
         }},
        {MaterialIcons::icon("list_alt", MaterialColors::blue.primary(), 18), QStringLiteral("销售记录"),
         MaterialColors::blue.primary(),
         [self, id, name] {
             if (self)
                 self->viewCustomerRecords(id, name);
         }},
    };
    openDetailDialog(customer, std::move(actions));
}

void CustomerScreen::viewCustomerTransactions(qint64 customerId, const QString &customerName) {
    // Without a navigator above this screen the call does nothing.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new CustomerTransactionsScreen(customerId, customerName));
}

void CustomerScreen::viewCustomerRecords(qint64 customerId, const QString &customerName) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new CustomerRecordsScreen(customerId, customerName));
}
