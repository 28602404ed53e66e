#pragma once

#include "models/audit_log.h"
#include "utils/json_utils.h"
#include "views/records/list_screen_opener.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QDate>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

class QPushButton;

// The filters of the audit-log screen that its filter sheet edits (the search text is not
// among them). Dates are calendar days; the sheet sets both or none.
struct AuditLogFilters {
    std::optional<OperationType> operationType;
    std::optional<EntityType> entityType;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    std::optional<QString> username;
    bool cascadeOnly = false;

    bool operator==(const AuditLogFilters &other) const;
};

// The sheet "筛选条件" over the bottom of the window: "重置" at the right of its title; the
// sections "操作类型", "实体类型", "操作人", "级联操作" and "时间范围", each with one full-width
// outlined button; then "取消" and "应用". It edits its own copy of the screen's filters:
// "应用" hands all six to `onApply` and closes the sheet, "重置" calls `onReset` (which closes
// it), and "取消", Escape or a press outside close it with nothing handed back.
//
// The three choice buttons open a wheel picker ("全部" first) and the time button the
// date-range picker, both through `opener`; an empty operator list shows the plain snack bar
// "暂无操作人记录" over `context` instead of a picker.
class AuditLogFilterSheet : public OverlayDialog {
    Q_OBJECT
public:
    AuditLogFilterSheet(QWidget *context, const AuditLogFilters &filters, QStringList operatorUsernames,
                        ListScreenOpener opener, Clock clock = systemClock());

    std::function<void(AuditLogFilters filters)> onApply;
    std::function<void()> onReset;

    // The values as the sheet holds them now.
    const AuditLogFilters &filters() const { return _filters; }

    QCoro::Task<> showOperationTypePicker();
    QCoro::Task<> showEntityTypePicker();
    QCoro::Task<> showUsernamePicker();
    QCoro::Task<> selectDateRange();

    // The first and last day the range picker offers: 1 January 2020 and the clock's now plus
    // 365 days.
    static QDate earliestDay();
    static QDate latestDay(const Clock &clock);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    QPoint topLeftOver(const QRect &window, const QSize &size) const override;

private:
    QPushButton *_addSection(const QString &label, const char *name);
    void _refresh();
    // Opens the wheel `title` over "全部" and `labels`, starting at `current` (+1) or "全部";
    // once confirmed, hands `set` the chosen position in `labels` (none for "全部").
    QCoro::Task<> _pick(QString title, QStringList labels, int current, std::function<void(std::optional<int>)> set);

    QWidget *_context;
    AuditLogFilters _filters;
    const QStringList _operators;
    const ListScreenOpener _opener;
    const Clock _clock;
    QPushButton *_operationButton;
    QPushButton *_entityButton;
    QPushButton *_usernameButton;
    QPushButton *_cascadeButton;
    QPushButton *_rangeButton;
};
