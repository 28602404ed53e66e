/*
 * Builds a sheet that edits a private copy of the audit-log filters and passes that copy to
 * onApply when the apply button is clicked. The section buttons hold no state of their own:
 * _refresh derives their texts from the copy at the end of construction and after a change. The
 * operation, entity and operator choices share _pick, which opens the wheel and passes the chosen
 * position to a small setter; the date range has its own coroutine. Both check after the wait that
 * the sheet still exists before they write to it.
 */
#include "screens/audit_log/audit_log_filter_sheet.h"

#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "views/details/detail_parts.h"
#include "views/records/record_filter_sheet.h"
#include "widgets/dialogs/bottom_sheet_placement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order here is the order of the wheel's rows, and positions are translated through this list
// in both directions. Labels must therefore be built by walking the same list.
const QList<OperationType> &operationTypes() {
    static const QList<OperationType> types{OperationType::create, OperationType::update, OperationType::delete_,
                                            OperationType::cover};
    return types;
}

const QList<EntityType> &entityTypes() {
    static const QList<EntityType> types{EntityType::product,  EntityType::customer, EntityType::supplier,
                                         EntityType::employee, EntityType::purchase, EntityType::sale,
                                         EntityType::return_,  EntityType::income,   EntityType::remittance,
                                         EntityType::workspace_data};
    return types;
}

QColor primary() { return MaterialColors::green.primary(); }

// The tint is written as #AARRGGBB because the plain name() form drops the alpha and would give a
// solid button.
QString outlinedStyle(bool filled) {
    QColor fill = primary();
    fill.setAlphaF(0.08f);
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 10px 12px; color: %1;"
                          " background: %2; font-size: 14px; }")
        .arg(primary().name(), filled ? fill.name(QColor::HexArgb) : QStringLiteral("transparent"));
}

QPushButton *textButton(const QString &text, const char *name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the dialog
    // could then click one of them.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                         " padding: 8px 12px; font-size: 15px; }")
                              .arg(primary().name()));
    return button;
}

} // namespace

bool AuditLogFilters::operator==(const AuditLogFilters &o) const {
    // Two empty values are equal and an empty one differs from a set one. The test for `!a` comes
    // before the dereference, so an empty optional is never read.
    const auto same = [](const auto &a, const auto &b) { return a.has_value() == b.has_value() && (!a || *a == *b); };
    return same(operationType, o.operationType) && same(entityType, o.entityType) && startDate == o.startDate &&
           endDate == o.endDate && username == o.username && cascadeOnly == o.cascadeOnly;
}

// The filters are copied, so edits stay in the sheet until they are applied. `_context` remains a
// plain pointer that the pickers and the snack bar use later, so that widget has to live as long
// as they may be opened.
AuditLogFilterSheet::AuditLogFilterSheet(QWidget *context, const AuditLogFilters &filters, QStringList operatorUsernames,
                                         ListScreenOpener opener, Clock clock)
    : OverlayDialog(context, true), _context(context), _filters(filters), _operators(std::move(operatorUsernames)),
      _opener(std::move(opener)), _clock(std::move(clock)) {
    setObjectName(QStringLiteral("auditLogFilterSheet"));
    setWindowTitle(QStringLiteral("筛选条件"));
    setClosesOnEscape(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(6);

    auto *titleRow = new QHBoxLayout();
    auto *title = new QLabel(QStringLiteral("筛选条件"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    QPushButton *reset = textButton(QStringLiteral("重置"), "resetButton", this);
    // The callback is looked up at the click, so it can be assigned after construction, and an
    // unset one makes the button do nothing. The handler neither clears `_filters` nor closes the
    // sheet; both are left to the callback.
    connect(reset, &QPushButton::clicked, this, [this] {
        if (onReset)
            onReset();
    });
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(reset);
    layout->addLayout(titleRow);

    // Sections appear in the order of these calls, below the title row. All five buttons must
    // exist before _refresh runs at the end, since it writes to each of them.
    _operationButton = _addSection(QStringLiteral("操作类型"), "operationTypeButton");
    _entityButton = _addSection(QStringLiteral("实体类型"), "entityTypeButton");
    _usernameButton = _addSection(QStringLiteral("操作人"), "usernameButton");
    _cascadeButton = _addSection(QStringLiteral("级联操作"), "cascadeButton");
    _rangeButton = _addSection(QStringLiteral("时间范围"), "dateRangeButton");
    _rangeButton->setIcon(MaterialIcons::icon("date_range", primary(), 18));
    // A click handler cannot await the picker's coroutine, so it is handed to `detached` along
    // with a text naming the choice that failed.
    connect(_operationButton, &QPushButton::clicked, this,
            [this] { detached(showOperationTypePicker(), QStringLiteral("选择操作类型失败: ")); });
    connect(_entityButton, &QPushButton::clicked, this,
            [this] { detached(showEntityTypePicker(), QStringLiteral("选择实体类型失败: ")); });
    connect(_usernameButton, &QPushButton::clicked, this,
            [this] { detached(showUsernamePicker(), QStringLiteral("选择操作人失败: ")); });
    // With only two states this needs no picker: a click flips the flag, and _refresh changes the
    // text and the tint.
    connect(_cascadeButton, &QPushButton::clicked, this, [this] {
        _filters.cascadeOnly = !_filters.cascadeOnly;
        _refresh();
    });
    connect(_rangeButton, &QPushButton::clicked, this,
            [this] { detached(selectDateRange(), QStringLiteral("选择时间范围失败: ")); });

    layout->addSpacing(12);
    auto *actions = new QHBoxLayout();
    QPushButton *cancel = textButton(QStringLiteral("取消"), "cancelButton", this);
    // This works by text replacement: textButton wrote the primary colour's name into the style
    // sheet, and that same name is swapped for grey here. If textButton wrote the colour in
    // another form, the replacement would find nothing and the button would stay green.
    cancel->setStyleSheet(cancel->styleSheet().replace(primary().name(), MaterialColors::grey.shade(700).name()));
    QPushButton *apply = textButton(QStringLiteral("应用"), "applyButton", this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // onApply runs before accept(), so the handler is called while the sheet is still open. It
    // receives its own copy of the filters.
    connect(apply, &QPushButton::clicked, this, [this] {
        if (onApply)
            onApply(_filters);
        accept();
    });
    actions->addWidget(cancel, 1);
    actions->addWidget(apply, 1);
    layout->addLayout(actions);
    _refresh();
}

QPushButton *AuditLogFilterSheet::_addSection(const QString &label, const char *name) {
    auto *heading = new QLabel(label, this);
    heading->setStyleSheet(QStringLiteral("font-weight: 700; margin-top: 6px;"));
    // The constructor must have installed the box layout already, as layout() would otherwise be
    // null.
    layout()->addWidget(heading);
    auto *button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(outlinedStyle(false));
    layout()->addWidget(button);
    return button;
}

// Must follow each change to `_filters`, or the buttons go on showing the old choice. An absent
// value reads "全部".
void AuditLogFilterSheet::_refresh() {
    const QString all = QStringLiteral("全部");
    _operationButton->setText(_filters.operationType ? DetailParts::operationLook(*_filters.operationType).word : all);
    _entityButton->setText(_filters.entityType ? _filters.entityType->displayName() : all);
    _usernameButton->setText(_filters.username.value_or(all));
    _cascadeButton->setText(_filters.cascadeOnly ? QStringLiteral("级联操作") : all);
    _cascadeButton->setStyleSheet(outlinedStyle(_filters.cascadeOnly));
    // A range needs both days; with only one set the button still asks for a range.
    _rangeButton->setText(_filters.startDate && _filters.endDate
                              ? rangeText(DayRange::custom(_filters.startDate, _filters.endDate))
                              : QStringLiteral("选择时间范围"));
}

// Title, labels and setter are taken by value because the coroutine is suspended while the wheel
// is open, when references to the caller's temporaries might no longer hold.
QCoro::Task<> AuditLogFilterSheet::_pick(QString title, QStringList labels, int current,
                                         std::function<void(std::optional<int>)> set) {
    // The sheet can be destroyed while the wheel is open, so this guard is tested before a member
    // is touched after the wait.
    const PageGuard self(this);
    // The leading "全部" shifts each label down one row: position 1 opens the wheel at row 2, and
    // -1, meaning no choice, at row 0.
    WheelPickRequest request{std::move(title), QStringList{QStringLiteral("全部")} + labels, current + 1, primary()};
    const std::optional<int> picked = co_await _opener.pickWheel(_context, request);
    // No result leaves the filter as it was, which differs from picking "全部", which clears it.
    // With four labels, row 2 becomes position 1, while row 0 or a row above 4 becomes none.
    if (!self || !picked)
        co_return;
    set(*picked <= 0 || *picked > labels.size() ? std::optional<int>() : std::optional<int>(*picked - 1));
    _refresh();
}

QCoro::Task<> AuditLogFilterSheet::showOperationTypePicker() {
    QStringList labels;
    for (OperationType type : operationTypes())
        labels << DetailParts::operationLook(type).word;
    // indexOf gives -1 for a value not in the list, the same as for no filter, so the wheel then
    // opens at "全部".
    const int current = _filters.operationType ? int(operationTypes().indexOf(*_filters.operationType)) : -1;
    // Capturing `this` holds up because _pick calls the setter only after its guard has passed.
    co_await _pick(QStringLiteral("选择操作类型"), labels, current, [this](std::optional<int> i) {
        _filters.operationType = i ? std::optional(operationTypes().at(*i)) : std::nullopt;
    });
}

QCoro::Task<> AuditLogFilterSheet::showEntityTypePicker() {
    QStringList labels;
    for (EntityType type : entityTypes())
        labels << type.displayName();
    const int current = _filters.entityType ? int(entityTypes().indexOf(*_filters.entityType)) : -1;
    co_await _pick(QStringLiteral("选择实体类型"), labels, current, [this](std::optional<int> i) {
        _filters.entityType = i ? std::optional(entityTypes().at(*i)) : std::nullopt;
    });
}

QCoro::Task<> AuditLogFilterSheet::showUsernamePicker() {
    if (_operators.isEmpty()) {
        showPlainSnackBar(_context, QStringLiteral("暂无操作人记录"));
        co_return;
    }
    // A name no longer offered opens the wheel at "全部".
    const int current = _filters.username ? int(_operators.indexOf(*_filters.username)) : -1;
    // `_operators` is const, so the position that comes back still names the same operator the
    // wheel showed.
    co_await _pick(QStringLiteral("选择操作人"), _operators, current, [this](std::optional<int> i) {
        _filters.username = i ? std::optional(_operators.at(*i)) : std::nullopt;
    });
}

QDate AuditLogFilterSheet::earliestDay() { return QDate(2020, 1, 1); }

// A fixed 365 days, not a calendar year: where the span includes a 29 February, it ends one day
// before the same date of the next year.
QDate AuditLogFilterSheet::latestDay(const Clock &clock) { return DayRange::today(clock).addDays(365); }

QCoro::Task<> AuditLogFilterSheet::selectDateRange() {
    const PageGuard self(this);
    DateRangeRequest request{earliestDay(), latestDay(_clock), std::nullopt, primary(), _clock};
    // The picker gets an initial range only when both days are known; otherwise `initial` stays
    // empty.
    if (_filters.startDate && _filters.endDate)
        request.initial = DayRange::custom(_filters.startDate, _filters.endDate);
    const std::optional<DayRange> picked = co_await _opener.pickRange(_context, request);
    // Both days or none.
    if (!self || !picked || !picked->first() || !picked->last())
        co_return;
    // Both days are written together, after the checks, so a cancelled or half-open range leaves
    // the earlier pair untouched.
    _filters.startDate = picked->first();
    _filters.endDate = picked->last();
    _refresh();
}

// The sheet may take the full width but leaves 24 px of the window's height free: 600 px allows
// 576. Below a window height of 264 px the floor of 240 takes over.
QSize AuditLogFilterSheet::maximumSizeFor(const QSize &windowSize) const {
    return QSize(windowSize.width(), qMax(240, windowSize.height() - 24));
}

QPoint AuditLogFilterSheet::topLeftOver(const QRect &window, const QSize &size) const {
    return bottomSheetTopLeft(window, size);
}
