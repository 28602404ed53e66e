/*
 * Configures the general party list page for employees: its texts, its colour, and the repository
 * calls behind loading, adding, editing and deleting. The base page runs the flows and calls back
 * through the functions stored in the config, while dialogs are reached through openers that a
 * caller can replace. What is added here is the detail dialog with an action that pushes the
 * employee's records page on the navigator.
 */
#include "screens/employees/employee_screen.h"

#include "app/navigator.h"
#include "repositories/parties/employee_repository.h"
#include "screens/employees/employee_dialog.h"
#include "screens/employees/employee_records_screen.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/parties/party_card_delegate.h"

#include <QPointer>

#include <memory>

namespace {

constexpr const MaterialSwatch &kColour = MaterialColors::purple;

PartyListConfig employeeConfig() {
    PartyListConfig config;
    EntityListPage::Look &look = config.look;
    look.title = QStringLiteral("员工");
    look.listTitle = QStringLiteral("员工列表");
    look.listIcon = "badge";
    look.emptyIcon = "badge";
    // %1 is the place for the count and must survive a change of the wording.
    look.countText = QStringLiteral("共 %1 位员工");
    look.emptyTitle = QStringLiteral("暂无员工");
    look.filteredEmptyTitle = QStringLiteral("没有匹配的员工");
    look.emptyHint = QStringLiteral("点击下方 + 按钮添加员工");
    look.filteredEmptyHint = QStringLiteral("请尝试其他搜索条件");
    look.search = RecordSearchField::Texts{QStringLiteral("搜索员工..."), QStringLiteral("输入员工ID..."),
                                           QStringLiteral("按员工ID查找"), QStringLiteral("退出ID查找")};
    look.addToolTip = QStringLiteral("添加员工");
    look.deleteModeToolTip = QStringLiteral("开启删除模式");
    look.leaveDeleteModeToolTip = QStringLiteral("取消删除模式");
    look.listName = QStringLiteral("employeeList");
    config.colour = kColour;
    config.objectName = QStringLiteral("employeeScreen");
    config.entityType = QStringLiteral("employee");
    config.typeLabel = QStringLiteral("员工");
    // In the pairs, the first string is a lookup key for a kind of related record and the second
    // its label; only the label may be reworded.
    config.deleteTexts = PartyDeleteTexts{QStringLiteral("员工"),
                                          QStringLiteral("经办人"),
                                          QStringLiteral("未知员工"),
                                          {{QStringLiteral("income"), QStringLiteral("进账记录")},
                                           {QStringLiteral("remittance"), QStringLiteral("汇款记录")}}};
    config.addedText = QStringLiteral("员工添加成功");
    config.updatedText = QStringLiteral("员工更新成功");
    config.loadFailure = QStringLiteral("获取员工列表失败");
    config.addFailure = QStringLiteral("添加员工失败");
    config.updateFailure = QStringLiteral("更新员工失败");
    config.deleteFailure = QStringLiteral("删除员工失败");
    // One repository is shared by the callbacks below. Each lambda holds a share, so the
    // repository outlives this function and lives as long as one of the callbacks does.
    auto repository = std::make_shared<EmployeeRepository>();
    config.getPage = [repository](int page, int pageSize) { return repository->getEmployeeListPage(page, pageSize); };
    config.create = [repository](PartyBody body) { return repository->createEmployee(std::move(body)); };
    // The employee as it was opened goes along with the new body, so the repository can see both
    // states.
    config.update = [repository](Party opened, PartyBody body) { return repository->updateEmployee(opened, std::move(body)); };
    config.remove = [repository](Party shown, std::optional<RelatedRecordCounts> counted) {
        return repository->deleteEmployee(shown, std::move(counted));
    };
    config.relatedRecords = [repository](qint64 id) { return repository->getEmployeeRelatedRecords(id); };
    config.get = [repository](qint64 id) { return repository->getEmployee(id); };
    return config;
}

} // namespace

EmployeeScreen::Openers EmployeeScreen::defaultOpeners() {
    return Openers{ListScreenOpener::standard(), [](QWidget *context, std::optional<Json> employee, RecordSave save) {
                       return showEmployeeDialog(context, std::move(employee), std::move(save));
                   }};
}

// The model is created before the base class is built because two places need it: the base
// constructor and `_model`, which is initialized only after the base.
EmployeeScreen::EmployeeScreen(Openers openers, QWidget *parent)
    : EmployeeScreen(std::move(openers), new PartyListModel, parent) {}

EmployeeScreen::EmployeeScreen(Openers openers, PartyListModel *model, QWidget *parent)
    : PartyListPage(employeeConfig(), PartyListOpeners{std::move(openers.list), std::move(openers.employeeDialog)},
                    model, new PartyCardDelegate(kColour), parent),
      _model(model) {}

EmployeeScreen::~EmployeeScreen() = default;

void EmployeeScreen::showEmployeeDetailDialog(const Employee &employee) {
    // Id and name are copied since the button's closure can run after the `employee` reference has
    // ended.
    const qint64 id = employee.id;
    const QString name = employee.name;
    // Turns null when the screen is destroyed, so a late click does nothing.
    const QPointer<EmployeeScreen> self(this);
    QList<EntityActionButton> actions{
        {MaterialIcons::icon("list_alt", MaterialColors::blue.primary(), 18), QStringLiteral("经办记录"),
         MaterialColors::blue.primary(),
         [self, id, name] {
             if (self)
                 self->viewEmployeeRecords(id, name);
         }},
    };
    openDetailDialog(employee, std::move(actions));
}

void EmployeeScreen::viewEmployeeRecords(qint64 employeeId, const QString &employeeName) {
    // Without a navigator around this screen nothing is opened, and no records page is created.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new EmployeeRecordsScreen(employeeId, employeeName));
}
