/*
 * Holds the fixed tables behind the feature tiles: the pages of tile groups, the map from a tile's
 * route to its unread-count key, and the list of record keys. The tables are joined by text alone,
 * so a tile's route has to be spelled the same in the page table and in the route map. Each table
 * is a function-local static, built on the first call and only read afterwards.
 */
#include "screens/main/main_tiles.h"

#include <QHash>

// The outer index is the page, and the order of groups and tiles is the order of this literal. The
// returned reference stays valid until the program ends, so callers may keep pointers into it. A
// new tile that should carry a count also needs a row in entityTypeForRoute.
const QList<QList<MainTileGroup>> &mainTilePages() {
    static const QList<QList<MainTileGroup>> pages = {
        {
            {QStringLiteral("基础功能"),
             {{QStringLiteral("采购"), "shopping_cart", QStringLiteral("/purchases")},
              {QStringLiteral("销售"), "point_of_sale", QStringLiteral("/sales")},
              {QStringLiteral("退货"), "assignment_return", QStringLiteral("/returns")},
              {QStringLiteral("进账"), "account_balance_wallet", QStringLiteral("/income")},
              {QStringLiteral("汇款"), "send", QStringLiteral("/remittance")}}},
            {QStringLiteral("基础信息"),
             {{QStringLiteral("产品"), "inventory", QStringLiteral("/products")},
              {QStringLiteral("客户"), "people", QStringLiteral("/customers")},
              {QStringLiteral("供应商"), "business", QStringLiteral("/suppliers")},
              {QStringLiteral("员工"), "badge", QStringLiteral("/employees")}}},
        },
        {
            {QStringLiteral("基础统计"),
             {{QStringLiteral("库存"), "assessment", QStringLiteral("/stock_report")},
              {QStringLiteral("采购"), "receipt_long", QStringLiteral("/purchase_report")},
              {QStringLiteral("销售"), "bar_chart", QStringLiteral("/sales_report")},
              {QStringLiteral("退货"), "assignment_return", QStringLiteral("/returns_report")}}},
            {QStringLiteral("综合分析"),
             {{QStringLiteral("销售汇总"), "bar_chart", QStringLiteral("/total_sales_report")},
              {QStringLiteral("销售与进账"), "compare_arrows", QStringLiteral("/sales_income_analysis")},
              {QStringLiteral("采购与汇款"), "sync_alt", QStringLiteral("/purchase_remittance_analysis")},
              {QStringLiteral("财务统计"), "money", QStringLiteral("/financial_statistics")}}},
            {QStringLiteral("智能分析"), {{QStringLiteral("数据分析助手"), "analytics", QStringLiteral("/data_assistant")}}},
        },
        {
            {QStringLiteral("系统工具"),
             {{QStringLiteral("数据管理"), "dataset", QStringLiteral("/workspace-data-management")},
              {QStringLiteral("数据备份"), "backup", QStringLiteral("/auto_backup")},
              {QStringLiteral("日志"), "history", QStringLiteral("/audit-logs")}}},
        },
    };
    return pages;
}

// The match is exact: "/sales" gives "sale", while "/sales_report" has no row and gives none.
std::optional<QString> entityTypeForRoute(const QString &route) {
    // The last two rows belong to tools and not to records, so their keys are absent from
    // recordEntityTypes.
    static const QHash<QString, QString> keys = {
        {QStringLiteral("/purchases"), QStringLiteral("purchase")},
        {QStringLiteral("/sales"), QStringLiteral("sale")},
        {QStringLiteral("/returns"), QStringLiteral("return")},
        {QStringLiteral("/income"), QStringLiteral("income")},
        {QStringLiteral("/remittance"), QStringLiteral("remittance")},
        {QStringLiteral("/products"), QStringLiteral("product")},
        {QStringLiteral("/customers"), QStringLiteral("customer")},
        {QStringLiteral("/suppliers"), QStringLiteral("supplier")},
        {QStringLiteral("/employees"), QStringLiteral("employee")},
        {QStringLiteral("/workspace-data-management"), QStringLiteral("workspace_data_import")},
        {QStringLiteral("/auto_backup"), QStringLiteral("workspace_data_backup")},
    };
    // constFind tells a missing route apart from a stored value, where value() would return an
    // empty string for it.
    const auto it = keys.constFind(route);
    if (it == keys.constEnd())
        return std::nullopt;
    return *it;
}

// These keys must stay spelled like the first nine values in entityTypeForRoute, as the two lists
// are kept in step by hand.
const QStringList &recordEntityTypes() {
    static const QStringList keys = {"purchase", "sale", "return", "income", "remittance",
                                     "product", "customer", "supplier", "employee"};
    return keys;
}
