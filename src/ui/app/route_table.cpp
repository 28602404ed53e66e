/*
 * Maps route names to functions that build screens, and makes a screen when a name is asked for.
 * Filling the table constructs no widget: `application` stores one builder per name, and a builder
 * runs each time `build` finds its name. `build` passes the caller's arguments on and marks the
 * new page with the name it was built under. The builders registered here ignore those arguments;
 * what varies between routes sharing a screen class is captured at registration.
 */
#include "app/route_table.h"

#include "screens/audit_log/audit_log_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/backup/auto_backup_list_screen.h"
#include "screens/backup/auto_backup_screen.h"
#include "screens/customers/customer_screen.h"
#include "screens/dashboard/workspace_dashboard_screen.h"
#include "screens/data_assistant/data_assistant_screen.h"
#include "screens/data_assistant/model_settings_screen.h"
#include "screens/data_compare/data_compare_screen.h"
#include "screens/data_management/workspace_data_management_screen.h"
#include "screens/employees/employee_screen.h"
#include "screens/goods_records/goods_list_screen.h"
#include "screens/help/help_screen.h"
#include "screens/home/home_screen.h"
#include "screens/main/main_screen.h"
#include "screens/money_records/money_list_screen.h"
#include "screens/notifications/system_notification_screen.h"
#include "screens/personal_center/account_settings_screen.h"
#include "screens/personal_center/personal_center_screen.h"
#include "screens/personal_center/version_info_screen.h"
#include "screens/products/product_screen.h"
#include "screens/reports/financial_statistics_screen.h"
#include "screens/reports/purchase_remittance_analysis_screen.h"
#include "screens/reports/record_report_screen.h"
#include "screens/reports/sales_income_analysis_screen.h"
#include "screens/reports/stock_report_screen.h"
#include "screens/reports/total_sales_report_screen.h"
#include "screens/settings/server_config_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/suppliers/supplier_screen.h"

#include <QWidget>

#include <algorithm>

namespace {
// A builder of a screen that takes no arguments.
template <typename Screen>
RouteTable::Builder plain() {
    // The screen is created without a parent, so whoever calls the builder has to take it over, as
    // the navigator does with its pages.
    return [](const QVariant &) -> QWidget * { return new Screen(); };
}
// A builder of the goods or money list of one kind.
template <typename Screen, typename Kind>
RouteTable::Builder ofKind(Kind kind) {
    // `kind` is captured by value because the builder runs long after this call has returned. This
    // lets one screen class serve several routes: "/sales" and "/returns" both build a
    // `GoodsListScreen`, differing in the kind alone.
    return [kind](const QVariant &) -> QWidget * { return new Screen(kind); };
}
} // namespace

// Names are matched exactly, including the mix of hyphens and underscores, so a changed spelling
// here makes `build` return nullptr for callers that still use the old one.
RouteTable RouteTable::application() {
    RouteTable t;
    // Start-up pushes this route as the first page of the window.
    t.add(QStringLiteral("/"), plain<LoginScreen>());
    // Four names open one screen at different tabs: "/home" and "/workspace-dashboard-tab" give
    // tab 0, "/feature_tools" tab 1 and "/personal-center-tab" tab 2. The first entry spells out
    // `std::pair` so that the element type of the list can be deduced for the others.
    for (const auto &[name, tab] : {std::pair{"/home", 0}, {"/workspace-dashboard-tab", 0}, {"/feature_tools", 1},
                                    {"/personal-center-tab", 2}})
        t.add(QString::fromLatin1(name), [tab](const QVariant &) -> QWidget * { return new HomeScreen(tab); });
    t.add(QStringLiteral("/server_config"), plain<ServerConfigScreen>());
    // A page of its own, unlike "/personal-center-tab" above, which opens the home screen at tab
    // 2.
    t.add(QStringLiteral("/personal-center"), plain<PersonalCenterScreen>());
    t.add(QStringLiteral("/data_compare"), plain<DataCompareScreen>());
    t.add(QStringLiteral("/workspace-data-management"), plain<WorkspaceDataManagementScreen>());
    t.add(QStringLiteral("/model_settings"), plain<ModelSettingsScreen>());
    t.add(QStringLiteral("/data_assistant"), plain<DataAssistantScreen>());
    t.add(QStringLiteral("/system_notifications"), plain<SystemNotificationScreen>());
    t.add(QStringLiteral("/main"), plain<MainScreen>());
    t.add(QStringLiteral("/sales"), ofKind<GoodsListScreen>(GoodsList::sales));
    t.add(QStringLiteral("/returns"), ofKind<GoodsListScreen>(GoodsList::returns));
    t.add(QStringLiteral("/account-settings"), plain<AccountSettingsScreen>());
    t.add(QStringLiteral("/settings"), plain<SettingsScreen>());
    t.add(QStringLiteral("/version_info"), plain<VersionInfoScreen>());
    t.add(QStringLiteral("/help"), plain<HelpScreen>());
    // Likewise the dashboard as a separate page, not the home screen's tab 0.
    t.add(QStringLiteral("/workspace-dashboard"), plain<WorkspaceDashboardScreen>());
    t.add(QStringLiteral("/customers"), [](const QVariant &) -> QWidget * { return new CustomerScreen(); });
    t.add(QStringLiteral("/suppliers"), [](const QVariant &) -> QWidget * { return new SupplierScreen(); });
    t.add(QStringLiteral("/employees"), [](const QVariant &) -> QWidget * { return new EmployeeScreen(); });
    t.add(QStringLiteral("/total_sales_report"), plain<TotalSalesReportScreen>());
    t.add(QStringLiteral("/sales_report"), plain<SalesReportScreen>());
    t.add(QStringLiteral("/returns_report"), plain<ReturnsReportScreen>());
    t.add(QStringLiteral("/purchase_report"), plain<PurchaseReportScreen>());
    t.add(QStringLiteral("/purchases"), ofKind<GoodsListScreen>(GoodsList::purchases));
    t.add(QStringLiteral("/sales_income_analysis"), plain<SalesIncomeAnalysisScreen>());
    t.add(QStringLiteral("/purchase_remittance_analysis"), plain<PurchaseRemittanceAnalysisScreen>());
    t.add(QStringLiteral("/financial_statistics"), plain<FinancialStatisticsScreen>());
    t.add(QStringLiteral("/stock_report"), plain<StockReportScreen>());
    t.add(QStringLiteral("/income"), ofKind<MoneyListScreen>(MoneyList::income));
    t.add(QStringLiteral("/remittance"), ofKind<MoneyListScreen>(MoneyList::remittance));
    t.add(QStringLiteral("/auto_backup"), plain<AutoBackupScreen>());
    t.add(QStringLiteral("/auto_backup_list"), plain<AutoBackupListScreen>());
    t.add(QStringLiteral("/audit-logs"), plain<AuditLogScreen>());
    t.add(QStringLiteral("/products"), plain<ProductScreen>());
    return t;
}

// Adding a name a second time replaces its earlier builder. The builder must hold a callable,
// since `build` invokes it without checking.
void RouteTable::add(const QString &name, Builder builder) { _builders.insert(name, std::move(builder)); }

QWidget *RouteTable::build(const QString &name, const QVariant &arguments) const {
    const auto it = _builders.constFind(name);
    // An unknown name ends here, before anything is constructed.
    if (it == _builders.constEnd())
        return nullptr;
    QWidget *page = (*it)(arguments);
    // A builder may return nullptr, which is passed on to the caller. The name is set after
    // construction, so a screen's constructor cannot read it yet; it tells apart pages of the same
    // class, such as "/income" and "/remittance".
    if (page)
        page->setProperty("routeName", name);
    return page;
}

QStringList RouteTable::names() const {
    QStringList out = _builders.keys();
    // The hash gives its keys in no fixed order; sorting makes the list the same on every call.
    std::sort(out.begin(), out.end());
    return out;
}
