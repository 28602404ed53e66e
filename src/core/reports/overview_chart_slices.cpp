/*
 * Builds the slices of the two overview ring charts from a workspace's record counts. Both public
 * group functions pass their kinds, palette size and label threshold to one builder, which totals
 * the counts first and then makes a slice for each kind above 0.
 */
#include "reports/overview_chart_slices.h"

namespace {
struct Kind {
    const char16_t *name;
    const char *table;
};

OverviewChartGroup buildGroup(const WorkspaceOverview &overview, const QString &title, std::initializer_list<Kind> kinds,
                              int paletteSize, qint64 thresholdPercent) {
    OverviewChartGroup group;
    // A pass of its own, because the percentages below need the finished total.
    for (const Kind &kind : kinds)
        group.total += overview.count(QLatin1String(kind.table));
    group.title = title + QStringLiteral(" (") + QString::number(group.total) + QLatin1Char(')');
    for (const Kind &kind : kinds) {
        const qint64 count = overview.count(QLatin1String(kind.table));
        if (count <= 0)
            continue;
        OverviewSlice slice;
        slice.name = QString::fromUtf16(kind.name);
        slice.count = count;
        // Counted over the slices already added, so a kind left out uses up no colour: with no
        // products, customers get colour 0. Both groups have as many colours as kinds, so no two
        // slices of a group share one.
        slice.colourIndex = int(group.slices.size()) % paletteSize;
        // In integers, so that exactly 6 % is never read as 5.999...
        if (count * 100 >= thresholdPercent * group.total)
            slice.label = QString::number(roundedPercent(count, group.total)) + QLatin1Char('%');
        group.slices.append(slice);
    }
    return group;
}
} // namespace

qint64 roundedPercent(qint64 count, qint64 total) {
    // An empty group gives 0 instead of a division by zero. Otherwise doubling both sides keeps
    // the half in integers: 1 of 8 is (200 + 8) / 16 = 13.
    if (total <= 0)
        return 0;
    // floor(count * 100 / total + 0.5)
    return (count * 200 + total) / (2 * total);
}

OverviewChartGroup entityChartGroup(const WorkspaceOverview &overview) {
    return buildGroup(overview, QStringLiteral("实体"),
                      {{u"产品", "products"}, {u"客户", "customers"}, {u"供应商", "suppliers"}, {u"员工", "employees"}}, 4, 8);
}

OverviewChartGroup recordChartGroup(const WorkspaceOverview &overview) {
    return buildGroup(overview, QStringLiteral("记录"),
                      {{u"采购", "purchases"}, {u"销售", "sales"}, {u"退货", "returns"}, {u"进账", "income"}, {u"汇款", "remittance"}},
                      5, 6);
}
