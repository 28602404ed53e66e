#pragma once

#include "models/workspace.h"

#include <QList>
#include <QString>

#include <optional>

// The slices of one ring chart of a workspace's data overview: the kinds with a count above 0
// in their fixed order, each labelled with its rounded percentage only when that reaches the
// group's threshold, and coloured by its position among the shown kinds.
struct OverviewSlice {
    QString name;                  // "产品"
    qint64 count = 0;
    std::optional<QString> label;  // "92%", none under the threshold
    int colourIndex = 0;           // into the group's palette

    QString legendText() const { return name + QLatin1Char(' ') + QString::number(count); }
};

struct OverviewChartGroup {
    QString title; // "实体 (13)"
    qint64 total = 0;
    QList<OverviewSlice> slices;
};

// Entities: 产品, 客户, 供应商, 员工; 4 colours; labels from 8 %.
OverviewChartGroup entityChartGroup(const WorkspaceOverview &overview);
// Records: 采购, 销售, 退货, 进账, 汇款; 5 colours; labels from 6 %.
OverviewChartGroup recordChartGroup(const WorkspaceOverview &overview);

// count / total as a whole percentage, a half rounding up (12.5 -> 13), computed exactly.
qint64 roundedPercent(qint64 count, qint64 total);
