/*
 * Sets up the shared party list page for suppliers and opens the pages that belong to one
 * supplier. supplierConfig gathers the texts and the repository calls, which the base class
 * receives as callbacks, so this class makes no request itself. A supplier's detail dialog gets
 * three actions, each leading to one of the view methods, which push a new page on the navigator.
 * The list opener and the supplier dialog come in from outside through Openers, with
 * defaultOpeners as the ready-made set.
 */
#include "screens/suppliers/supplier_screen.h"

#include "app/navigator.h"
#include "repositories/parties/supplier_repository.h"
#include "screens/suppliers/supplier_detail_screen.h"
#include "screens/suppliers/supplier_dialog.h"
#include "screens/suppliers/supplier_records_screen.h"
#include "screens/suppliers/supplier_transactions_screen.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/parties/party_card_delegate.h"

#include <QPointer>

#include <memory>

namespace {

// Shared by the page configuration and the card delegate, so the list and its cards keep one
// colour.
constexpr const MaterialSwatch &kColour = MaterialColors::blue;

PartyListConfig supplierConfig() {
    PartyListConfig config;
    EntityListPage::Look &look = config.look;
    look.title = QStringLiteral("供应商");
    look.listTitle = QStringLiteral("供应商列表");
    look.listIcon = "business";
    look.emptyIcon = "business";
    // %1 stands for the number of suppliers; with 12 the text reads "共 12 家供应商".
    look.countText = QStringLiteral("共 %1 家供应商");
    look.emptyTitle = QStringLiteral("暂无供应商");
    look.filteredEmptyTitle = QStringLiteral("没有匹配的供应商");
    look.emptyHint = QStringLiteral("点击下方 + 按钮添加供应商");
    look.filteredEmptyHint = QStringLiteral("请尝试其他搜索条件");
    look.search = RecordSearchField::Texts{QStringLiteral("搜索供应商..."), QStringLiteral("输入供应商ID..."),
                                           QStringLiteral("按供应商ID查找"), QStringLiteral("退出ID查找")};
    look.addToolTip = QStringLiteral("添加供应商");
    look.deleteModeToolTip = QStringLiteral("开启删除模式");
    look.leaveDeleteModeToolTip = QStringLiteral("取消删除模式");
    look.listName = QStringLiteral("supplierList");
    config.colour = kColour;
    config.objectName = QStringLiteral("supplierScreen");
    config.entityType = QStringLiteral("supplier");
    config.typeLabel = QStringLiteral("供应商");
    // Each inner entry pairs a key for a kind of related record with the label shown for it. The
    // keys are data and not display text, so they must not be translated; only the products entry
    // adds a counting word of its own.
    config.deleteTexts = PartyDeleteTexts{QStringLiteral("供应商"),
                                          QStringLiteral("供应商"),
                                          QStringLiteral("未分配"),
                                          {{QStringLiteral("purchases"), QStringLiteral("采购记录")},
                                           {QStringLiteral("products"), QStringLiteral("产品记录"), QStringLiteral("个")},
                                           {QStringLiteral("remittance"), QStringLiteral("汇款记录")}},
                                          QStringLiteral("\"未分配供应商\"或\"未知供应商\"")};
    config.addedText = QStringLiteral("供应商添加成功");
    config.updatedText = QStringLiteral("供应商更新成功");
    config.loadFailure = QStringLiteral("获取供应商列表失败");
    config.addFailure = QStringLiteral("添加供应商失败");
    config.updateFailure = QStringLiteral("更新供应商失败");
    config.deleteFailure = QStringLiteral("删除供应商失败");
    // One repository serves all the callbacks. Each lambda holds a shared pointer to it, so it
    // lives as long as any of them, well after this function has returned.
    auto repository = std::make_shared<SupplierRepository>();
    config.getPage = [repository](int page, int pageSize) { return repository->getSupplierListPage(page, pageSize); };
    config.create = [repository](PartyBody body) { return repository->createSupplier(std::move(body)); };
    config.update = [repository](Party opened, PartyBody body) { return repository->updateSupplier(opened, std::move(body)); };
    // Takes the party as shown and, where there are any, the related record counts, and passes
    // both on to the repository with the deletion.
    config.remove = [repository](Party shown, std::optional<RelatedRecordCounts> counted) {
        return repository->deleteSupplier(shown, std::move(counted));
    };
    config.relatedRecords = [repository](qint64 id) { return repository->getSupplierRelatedRecords(id); };
    config.get = [repository](qint64 id) { return repository->getSupplier(id); };
    return config;
}

} // namespace

SupplierScreen::Openers SupplierScreen::defaultOpeners() {
    return Openers{ListScreenOpener::standard(), [](QWidget *context, std::optional<Json> supplier, RecordSave save) {
                       return showSupplierDialog(context, std::move(supplier), std::move(save));
                   }};
}

// Creates the model here and delegates, because the other constructor needs the same pointer
// twice: for the base class and for _model.
SupplierScreen::SupplierScreen(Openers openers, QWidget *parent)
    : SupplierScreen(std::move(openers), new PartyListModel, parent) {}

// The base class is initialized before the members, so it has to be given the parameter `model`;
// _model has no value yet at that point.
SupplierScreen::SupplierScreen(Openers openers, PartyListModel *model, QWidget *parent)
    : PartyListPage(supplierConfig(), PartyListOpeners{std::move(openers.list), std::move(openers.supplierDialog)},
                    model, new PartyCardDelegate(kColour), parent),
      _model(model) {}

SupplierScreen::~SupplierScreen() = default;

// The actions run later, when the `supplier` reference may no longer be valid, so they capture
// copies of the id and the name. The screen itself is held by a QPointer, which turns null when
// the screen is destroyed.
void SupplierScreen::showSupplierDetailDialog(const Supplier &supplier) {
    const qint64 id = supplier.id;
    const QString name = supplier.name;
    const QPointer<SupplierScreen> self(this);
    // The pages are pushed above this screen; the dialog waits beneath them.
    QList<EntityActionButton> actions{
        {MaterialIcons::icon("receipt_long", MaterialColors::green.primary(), 18), QStringLiteral("对账单"),
         MaterialColors::green.primary(),
         [self, id, name] {
             // A click after the screen has gone does nothing.
             if (self)
                 self->viewSupplierDetail(id, name);
         }},
        {MaterialIcons::icon("account_balance_wallet", MaterialColors::purple.primary(), 18), QStringLiteral("往来记录"),
         MaterialColors::purple.primary(),
         [self, id, name] {
             if (self)
                 self->viewSupplierTransactions(id, name);
         }},
        {MaterialIcons::icon("list_alt", MaterialColors::blue.primary(), 18), QStringLiteral("采购记录"),
         MaterialColors::blue.primary(),
         [self, id, name] {
             if (self)
                 self->viewSupplierRecords(id, name);
         }},
    };
    openDetailDialog(supplier, std::move(actions));
}

// The page is created only once a navigator has been found, so without one nothing is allocated
// and the call has no effect. It gets no parent here because it is handed to the navigator.
void SupplierScreen::viewSupplierDetail(qint64 supplierId, const QString &supplierName) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new SupplierDetailScreen(supplierId, supplierName));
}

void SupplierScreen::viewSupplierTransactions(qint64 supplierId, const QString &supplierName) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new SupplierTransactionsScreen(supplierId, supplierName));
}

// Opens the table of purchases and returns, whereas viewSupplierDetail opens the statement that
// also counts the money paid.
void SupplierScreen::viewSupplierRecords(qint64 supplierId, const QString &supplierName) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new SupplierRecordsScreen(supplierId, supplierName));
}
