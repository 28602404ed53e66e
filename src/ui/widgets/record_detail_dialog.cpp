/*
 * Shows one record in full: its fields as label and value rows, and below them the log entries of
 * what was done to it. The constructor builds the fixed frame, fills both sections and starts
 * loading the history; when the entries arrive the history section is torn down and built again,
 * as the field rows are when system fields are shown or hidden. After either change the dialog is
 * fitted to its new content. Loading and name lookups are coroutines that can outlast the dialog,
 * so they check a guard before they touch it again.
 */
#include "widgets/record_detail_dialog.h"

#include "app/component_styles.h"
#include "app/page_guard.h"
#include "repositories/audit_log_repository.h"
#include "repositories/customer_repository.h"
#include "repositories/employee_repository.h"
#include "repositories/product_repository.h"
#include "repositories/supplier_repository.h"
#include "repositories/workspace_repository.h"
#include "services/api_service.h"
#include "utils/audit_detail_text.h"
#include "utils/detached.h"
#include "utils/field_translator.h"
#include "widgets/busy_spinner.h"
#include "widgets/detail_parts.h"
#include "widgets/log_detail_sub_dialog.h"
#include "widgets/name_lookup_dialog.h"
#include "widgets/painted_icons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace DetailParts;
namespace Text = AuditDetailText;

namespace {

// Fields left out of the rows until the user asks for all. They are compared by exact key, so the
// mixed spelling matters: `created_at` is matched, `createdAt` would not be.
const QStringList kSystemFields = {QStringLiteral("id"),      QStringLiteral("userId"),     QStringLiteral("workspaceId"),
                                   QStringLiteral("version"), QStringLiteral("created_at"), QStringLiteral("updated_at")};

// Three ids get their wording here, ahead of the translator, which is asked only for the remaining
// keys.
QString fieldLabel(const QString &key) {
    if (key == QStringLiteral("id"))
        return QStringLiteral("记录ID");
    if (key == QStringLiteral("userId"))
        return QStringLiteral("创建者ID");
    if (key == QStringLiteral("workspaceId"))
        return QStringLiteral("工作空间ID");
    return FieldTranslator::getChineseName(key);
}

// Turns a press (or Enter / Space with the focus) on a row into a tap.
class TapFilter : public QObject {
public:
    // The row becomes the filter's parent, so the filter lives exactly as long as the row and the
    // caller need not keep a pointer. The strong focus policy lets the row be reached with Tab,
    // without which the key presses below would never arrive.
    TapFilter(QWidget *row, std::function<void()> onTap) : QObject(row), _onTap(std::move(onTap)) {
        row->installEventFilter(this);
        row->setFocusPolicy(Qt::StrongFocus);
        row->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // The type is tested before the cast, which is valid only for mouse events. Returning true
        // ends the event here; other events go on to the row as usual.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            _onTap();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Qt tells the main Enter key (Key_Return) from the keypad's (Key_Enter), so both are
            // named.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                _onTap();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> _onTap;
};

// Empties a layout and deletes what it held, so that a section can be filled again. Widgets belong
// to their parent widget and not to the layout, so deleting a nested layout alone would leave its
// widgets on screen; the function therefore goes into nested layouts first.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // takeAt has handed the item over, so it must be deleted here. For a nested layout the
        // item is the layout itself, by now empty; for a spacer this is the only step.
        delete item;
    }
}

// The row comes back without a parent, so the caller can still append to it (a button, a count, a
// stretch) before adding it to its own layout. The icon and text already belong to `parent`.
QHBoxLayout *headingRow(QWidget *parent, const QIcon &icon, const QString &text, const char *objectName) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(parent, icon, 20));
    row->addWidget(textLabel(parent, text, ComponentStyles::brand().text, 15, 700, objectName));
    return row;
}

// The creator's name in the workspace `workspaceId`: the local log's name for the user in a
// local workspace, the member's name on the server otherwise.
QCoro::Task<std::optional<QString>> creatorName(std::shared_ptr<AuditLogRepository> auditRepo,
                                                std::optional<qint64> workspaceId, qint64 userId) {
    // Without a workspace neither source can be asked, so this ends before any request.
    if (!workspaceId)
        co_return std::nullopt;
    const bool local = co_await ApiService::instance().isLocalWorkspace();
    if (local)
        co_return co_await auditRepo->getUsernameByUserId(userId, *workspaceId);
    WorkspaceRepository workspaces;
    // The whole member list is fetched and searched; a user who is not in it gives no name, just
    // as a missing workspace does.
    const QList<WorkspaceMember> members = co_await workspaces.getWorkspaceMembers(*workspaceId);
    for (const WorkspaceMember &member : members)
        if (member.userId == userId)
            co_return member.username;
    co_return std::nullopt;
}

} // namespace

// The order of the steps matters. _buildRecordInfo creates the toggle button and the field box
// that _buildFieldRows fills, and the history section needs its layout before
// _buildOperationHistory can clear and fill it.
RecordDetailDialog::RecordDetailDialog(const QString &entityType, const QString &typeLabel, qint64 recordId,
                                       const QString &title, Json recordData, const MaterialSwatch &color,
                                       QWidget *context)
    : OverlayDialog(context, true), _entityType(entityType), _typeLabel(typeLabel), _recordId(recordId), _title(title),
      _recordData(std::move(recordData)), _color(color), _auditRepo(std::make_shared<AuditLogRepository>()) {
    setObjectName(QStringLiteral("recordDetailDialog"));
    setWindowTitle(_typeLabel + QStringLiteral("记录详情"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = _buildHeader();
    layout->addWidget(_header);

    QScrollArea *scroll = scrollArea(this, "detailScroll");
    _body = new QWidget(scroll);
    _body->setObjectName(QStringLiteral("detailBody"));
    ComponentStyles::setRole(_body, "whiteSurface");
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(0);
    column->addWidget(_buildRecordInfo());
    column->addSpacing(24);
    _historySection = new QWidget(_body);
    _historySection->setObjectName(QStringLiteral("historySection"));
    auto *history = new QVBoxLayout(_historySection);
    history->setContentsMargins(0, 0, 0, 0);
    history->setSpacing(12);
    column->addWidget(_historySection);
    column->addStretch(1);
    scroll->setWidget(_body);
    layout->addWidget(scroll, 1);
    // Keeps the last lines clear of the rounded bottom corners.
    layout->addSpacing(12);

    _buildFieldRows();
    _buildOperationHistory();
    // Comes last, because the load rebuilds the history section when it ends and so needs the
    // section complete. The constructor does not wait for it: the dialog can be shown while the
    // entries are still on their way.
    detached(_loadOperationHistory(), QStringLiteral("加载操作历史失败: "));
}

RecordDetailDialog::~RecordDetailDialog() = default;

// Creates the dialog on the heap and leaves its deletion to its own closing, so the caller must
// not delete it or use the pointer after it has finished.
RecordDetailDialog *RecordDetailDialog::open(const QString &entityType, const QString &typeLabel, qint64 recordId,
                                             const QString &title, Json recordData, const MaterialSwatch &color,
                                             QWidget *context) {
    auto *dialog = new RecordDetailDialog(entityType, typeLabel, recordId, title, std::move(recordData), color, context);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}

// A window of 1000 by 800 allows 500 by 680; one 400 wide allows a width of 360.
QSize RecordDetailDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(500, int(windowSize.width() * 0.9)), int(windowSize.height() * 0.85));
}

int RecordDetailDialog::contentHeightFor(int width) const {
    // The header and the whole body, not the visible part of its scroll area.
    const QLayout *column = _body->layout();
    // Wrapped texts grow taller as the width shrinks, so the height is asked for this width; the
    // plain size hint serves only when no part of the column depends on width.
    const int body = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    return _header->sizeHint().height() + body + 14;
}

// Fits the height to the content after rows were added or removed, keeps the width, and places the
// dialog over its window again. With a window 800 high the limit is 680: content of 400 gives 400,
// while content of 900 gives 680 and the rest is scrolled to.
void RecordDetailDialog::_refit() {
    QWidget *window = hostWindow();
    // Without a window there is nothing to measure against, and a hidden dialog is left as it is.
    // Both can happen, since the call is put off to a later turn of the event loop.
    if (!window || !isVisible())
        return;
    const QSize limit = maximumSizeFor(window->size());
    resize(width(), qMin(limit.height(), contentHeightFor(width())));
    // The window's rectangle is given in screen coordinates, and the size is read after the resize
    // above, so the position suits the new height.
    move(topLeftOver(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()), size()));
}

QWidget *RecordDetailDialog::_buildHeader() {
    auto *header = box(this, "detailHeader", tint(_color.primary()), QColor(), 0);
    // Only the top corners are rounded, like the dialog's own.
    header->setStyleSheet(header->styleSheet().replace(QStringLiteral("border-radius: 0px;"),
                                                       QStringLiteral("border-top-left-radius: 16px; border-top-right-radius: 16px;")));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 12, 16);
    row->setSpacing(12);
    row->addWidget(iconLabel(header, PaintedIcons::info(_color.primary(), 28), 28), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(header, _typeLabel + QStringLiteral("记录详情"), _color.primary(), 18, 700, "dialogTitle"));
    auto *subtitle = textLabel(header, _title, MaterialColors::grey.shade(600), 14, -1, "dialogSubtitle");
    // One line, cut with an ellipsis; the whole title stays in the tooltip-free accessible name.
    subtitle->setMinimumWidth(1);
    // With its width hint ignored, a long title cannot push the dialog wider.
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subtitle->setAccessibleName(_title);
    // The widest dialog, 500, less the margins, the icon, the gaps and the room kept for the close
    // button: 380 remain for the title. The cut is made once, for that width, and is not repeated
    // on a resize.
    const int room = 500 - 20 - 28 - 12 - 12 - 36 - 12;
    subtitle->setText(QFontMetrics(subtitle->font()).elidedText(_title, Qt::ElideRight, room));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(makeCloseButton(header), 0, Qt::AlignTop);
    return header;
}

// Builds the heading with its toggle button and an empty box. The button's text and icon and the
// box's rows are left to _buildFieldRows, which sets them anew on each switch.
QWidget *RecordDetailDialog::_buildRecordInfo() {
    auto *section = new QWidget(_body);
    section->setObjectName(QStringLiteral("recordInfo"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QHBoxLayout *heading = headingRow(section, PaintedIcons::note(_color.primary(), 20), QStringLiteral("完整数据"), "recordHeading");
    heading->addStretch(1);
    _toggleButton = new QPushButton(section);
    _toggleButton->setObjectName(QStringLiteral("toggleFieldsButton"));
    _toggleButton->setCursor(Qt::PointingHandCursor);
    _toggleButton->setFlat(true);
    _toggleButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; color: %1; font-size: 13px; }"
                                                "QPushButton:hover { background-color: %2; border-radius: 6px; }")
                                     .arg(_color.shade(700).name(), MaterialColors::grey.shade(100).name()));
    // Rebuilding inside the click is possible because the button sits in the heading, outside the
    // box whose rows are deleted.
    connect(_toggleButton, &QPushButton::clicked, this, [this] {
        _showAllFields = !_showAllFields;
        _buildFieldRows();
        // The fit waits for the next turn of the event loop, when the new rows have been laid out.
        // With `this` as context the call is dropped if the dialog is gone by then.
        QTimer::singleShot(0, this, &RecordDetailDialog::_refit);
    });
    heading->addWidget(_toggleButton);
    column->addLayout(heading);
    _fieldBox = box(section, "fieldBox", MaterialColors::grey.shade(50), MaterialColors::grey.shade(300), 8);
    auto *rows = new QVBoxLayout(_fieldBox);
    rows->setContentsMargins(12, 4, 8, 4);
    rows->setSpacing(0);
    column->addWidget(_fieldBox);
    return section;
}

QString RecordDetailDialog::_formatValue(const QString &key, const Json &value) const {
    return Text::formatFieldValue(key, value);
}

// Builds the rows from nothing each time, from `_recordData` and `_showAllFields`, so no row has
// to be shown, hidden or moved. Set the flag before calling.
void RecordDetailDialog::_buildFieldRows() {
    const QColor iconColour = _color.shade(700);
    _toggleButton->setText(_showAllFields ? QStringLiteral("隐藏系统字段") : QStringLiteral("显示全部字段"));
    _toggleButton->setIcon(_showAllFields ? PaintedIcons::visibilityOff(iconColour, 16) : PaintedIcons::visibility(iconColour, 16));

    QLayout *rows = _fieldBox->layout();
    clearLayout(rows);
    // Stays true until a row is shown, which serves two ends: dividers go only between rows, and a
    // box without rows gets a text instead. A record with `id`, `name` and `version` gives one row
    // and no divider at first, then three rows and two dividers with all fields shown; a record
    // with only `id` starts with the text.
    bool first = true;
    // Data that is no object, null for instance, has no fields and ends at the same text.
    if (_recordData.is_object()) {
        for (const auto &[stdKey, value] : _recordData.items()) {
            const QString key = JsonUtils::toQString(stdKey);
            const bool system = kSystemFields.contains(key);
            if (system && !_showAllFields)
                continue;
            if (!first)
                rows->addWidget(divider(_fieldBox));
            first = false;
            auto *row = new QWidget(_fieldBox);
            row->setObjectName(QStringLiteral("fieldRow"));
            row->setProperty("fieldKey", key);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 6, 0, 6);
            line->setSpacing(8);
            auto *label = textLabel(row, fieldLabel(key), MaterialColors::grey.shade(system ? 500 : 700), 13, -1, "fieldLabel");
            if (system) {
                QFont italic = label->font();
                // A style sheet that sets the font wins over setFont, so the italic is put in both
                // places.
                italic.setItalic(true);
                label->setFont(italic);
                label->setStyleSheet(label->styleSheet() + QStringLiteral(" font-style: italic;"));
            }
            // One width for all labels makes the values start on a common line; longer labels
            // wrap.
            label->setFixedWidth(100);
            label->setWordWrap(true);
            line->addWidget(label, 0, Qt::AlignTop);
            auto *text = textLabel(row, _formatValue(key, value), system ? MaterialColors::grey.shade(600) : nearBlack(), 13,
                                   -1, "fieldValue");
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // A long value without blanks wraps anywhere instead of widening the dialog.
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(text, 1);
            // The id is read further down only for values that passed this test, so lookupId is
            // not called on other ones.
            if (Text::qualifiesForLookup(key, value)) {
                // The texts stand level with the button.
                for (QLabel *side : {label, text}) {
                    side->setMinimumHeight(28);
                    side->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                }
                auto *lookup = new QToolButton(row);
                lookup->setObjectName(QStringLiteral("lookupButton"));
                lookup->setFixedSize(28, 28);
                lookup->setAutoRaise(true);
                lookup->setCursor(Qt::PointingHandCursor);
                lookup->setIcon(PaintedIcons::search(_color.primary(), 16));
                lookup->setIconSize(QSize(16, 16));
                lookup->setToolTip(QStringLiteral("查询") + Text::lookupLabel(key) + QStringLiteral("名称"));
                ComponentStyles::setRole(lookup, "iconButton");
                const qint64 id = Text::lookupId(value);
                // Key and id are copied into the handler, since the loop variables are gone when
                // the button is pressed. The lookup runs as a task of the dialog and not of the
                // button, so switching the fields meanwhile, which deletes the button, does not
                // stop it.
                connect(lookup, &QToolButton::clicked, this,
                        [this, key, id] { detached(_lookupName(key, id), QStringLiteral("查询名称失败: ")); });
                line->addWidget(lookup, 0, Qt::AlignTop);
            }
            rows->addWidget(row);
        }
    }
    if (first)
        rows->addWidget(textLabel(_fieldBox, QStringLiteral("无数据"), MaterialColors::grey.shade(600), 13, -1, "noData"));
}

// Fetches the log entries of this record and swaps them in for the loading state. A failure ends
// as an empty history, so the spinner does not keep turning.
QCoro::Task<> RecordDetailDialog::_loadOperationHistory() {
    // Made before the first wait, while the dialog surely exists, so that it can tell afterwards
    // whether it still does.
    const PageGuard self(this);
    // This copy of the shared pointer keeps the repository alive through the wait, even if the
    // dialog and its own pointer are destroyed.
    const auto repo = _auditRepo;
    QList<AuditLog> logs;
    try {
        logs = co_await repo->getLogsByEntity(_recordId, _entityType);
    } catch (...) {
        // The repository gives an empty list on its own failures; anything else ends the same.
        logs.clear();
    }
    // The user may have closed the dialog during the wait; from here on members are used, so this
    // test has to come first.
    if (!self)
        co_return;
    // Both members are set before the rebuild, which reads them to choose between spinner, empty
    // text and list.
    _history = logs;
    _loading = false;
    _buildOperationHistory();
    // The new rows take their styled sizes once polished: fit after that.
    QTimer::singleShot(0, this, &RecordDetailDialog::_refit);
}

// Builds the section anew in one of three states: a spinner while loading, a text when there are
// no entries, or the list. The heading and the closing note are part of every state. It runs once
// from the constructor and again when the load ends.
void RecordDetailDialog::_buildOperationHistory() {
    // The cast holds because the constructor gives this section a QVBoxLayout; another kind of
    // layout there would break it.
    auto *column = static_cast<QVBoxLayout *>(_historySection->layout());
    clearLayout(column);
    QHBoxLayout *heading = headingRow(_historySection, PaintedIcons::history(_color.primary(), 20), QStringLiteral("操作历史"), "historyHeading");
    // No count is shown while loading, as an empty `_history` would then read as a real zero.
    if (!_loading)
        heading->addWidget(textLabel(_historySection, QStringLiteral("(%1条)").arg(_history.size()),
                                     MaterialColors::grey.shade(600), 13, -1, "historyCount"));
    heading->addStretch(1);
    column->addLayout(heading);

    if (_loading) {
        auto *spinner = new BusySpinner(_color.primary(), 24, _historySection);
        spinner->setObjectName(QStringLiteral("historySpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (_history.isEmpty()) {
        auto *empty = box(_historySection, "historyEmpty", MaterialColors::grey.shade(50), MaterialColors::grey.shade(300), 8);
        auto *inside = new QVBoxLayout(empty);
        inside->setContentsMargins(16, 16, 16, 16);
        inside->addWidget(textLabel(empty, QStringLiteral("暂无操作记录"), MaterialColors::grey.shade(600), 13, -1, "historyEmptyText"),
                          0, Qt::AlignCenter);
        column->addWidget(empty);
    } else {
        auto *list = box(_historySection, "historyList", Qt::transparent, MaterialColors::grey.shade(300), 8);
        auto *entries = new QVBoxLayout(list);
        entries->setContentsMargins(1, 1, 1, 1);
        entries->setSpacing(0);
        for (qsizetype i = 0; i < _history.size(); ++i) {
            // Dividers go between entries and not after the last: three entries get two.
            const bool last = i + 1 == _history.size();
            QWidget *item = _buildLogItem(_history.at(i), last);
            // The entry was built without a parent; from here the list owns it and deletes it when
            // the section is cleared.
            item->setParent(list);
            entries->addWidget(item);
            if (!last)
                entries->addWidget(divider(list));
        }
        column->addWidget(list);
    }

    auto *note = box(_historySection, "historyNote", MaterialColors::amber.shade(50), MaterialColors::amber.shade(200), 8);
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->setSpacing(8);
    noteRow->addWidget(iconLabel(note, PaintedIcons::info(MaterialColors::amber.shade(700), 18), 18), 0, Qt::AlignTop);
    auto *noteText = textLabel(note,
                               QStringLiteral("数据导入/备份恢复会重新分配记录ID，因此仅显示最近一次数据导入/备份恢复后的操作历史；\n"
                                              "由产品/客户/供应商/员工变更引发的级联修改不在此处显示，请查看对应基础信息的操作日志。"),
                               MaterialColors::amber.shade(800), 12, -1, "historyNoteText");
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);
}

// Builds one entry: an icon for the kind of operation, a badge with the user's name, the time, and
// for some entries a summary of the changes. The row is returned without a parent, so the caller
// must place it.
QWidget *RecordDetailDialog::_buildLogItem(const AuditLog &log, bool isLast) {
    Q_UNUSED(isLast); // the divider after an entry is laid by the list
    const OperationLook look = operationLook(log.operation_type);
    const QColor colour = look.colour.primary();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("historyEntry"));
    row->setAttribute(Qt::WA_StyledBackground, true);
    // The rule names the row by its object name, so the hover colour is not passed on to the
    // labels inside it.
    row->setStyleSheet(QStringLiteral("QWidget#historyEntry:hover { background-color: %1; }").arg(MaterialColors::grey.shade(50).name()));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);

    auto *square = box(row, "entryIcon", tint(colour), QColor(), 8);
    square->setFixedSize(32, 32);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(iconLabel(square, look.icon(colour, 18), 18), 0, Qt::AlignCenter);
    line->addWidget(square, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *badge = textLabel(row, look.word, colour, 12, 600, "entryBadge");
    // As with the header, this depends on the exact text in the label's style sheet: if
    // `background: transparent;` is not found there, the badge keeps its plain look.
    badge->setStyleSheet(badge->styleSheet().replace(QStringLiteral("background: transparent;"),
                                                     QStringLiteral("background-color: %1; border-radius: 4px; padding: 1px 6px;")
                                                         .arg(cssColour(tint(colour)))));
    first->addWidget(badge);
    first->addWidget(textLabel(row, log.username, nearBlack(), 14, 500, "entryUser"), 1);
    texts->addLayout(first);
    texts->addWidget(textLabel(row, log.operation_time, MaterialColors::grey.shade(600), 12, -1, "entryTime"));
    // Only an update that recorded its changes gets a summary line. An empty summary is left out
    // altogether, so it leaves no blank line in the entry.
    if (log.operation_type == OperationType::update && log.changes) {
        const QString summary = _getChangeSummary(*log.changes);
        if (!summary.isEmpty()) {
            auto *label = textLabel(row, summary, MaterialColors::grey.shade(600), 12, -1, "entrySummary");
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setAccessibleName(summary);
            // The text is cut at 320, and the whole summary stays available as the accessible
            // name. The ignored width hint keeps the line from widening the dialog.
            label->setText(QFontMetrics(label->font()).elidedText(summary, Qt::ElideRight, 320));
            texts->addWidget(label);
        }
    }
    line->addLayout(texts, 1);
    line->addWidget(iconLabel(row, PaintedIcons::chevronRight(MaterialColors::grey.shade(400), 20), 20), 0, Qt::AlignVCenter);

    // The entry is captured as a copy, because `log` refers to an element of `_history`, which is
    // replaced when a load ends. The filter belongs to the row, so nothing has to delete it here.
    new TapFilter(row, [this, log] { _showLogDetail(log); });
    return row;
}

QString RecordDetailDialog::_getChangeSummary(const Json &changes) const { return Text::changeSummary(changes); }

// Finds the name behind an id field and opens a small dialog with the result, found or not. Key
// and id are taken by value, so they stay valid in the coroutine after the button that started it
// is gone.
QCoro::Task<> RecordDetailDialog::_lookupName(QString key, qint64 id) {
    const PageGuard self(this);
    // The colour and the repository pointer are copied before any wait, so the steps below need
    // not reach into the dialog for them.
    const MaterialSwatch colour = _color;
    const auto auditRepo = _auditRepo;
    std::optional<qint64> workspaceId = ApiService::instance().getWorkspaceId();
    // The record's own workspace goes before the current one: with workspace 3 open and 7 in the
    // record, 7 is used. If the field is missing or is not a number, 3 stays.
    if (const Json *own = JsonUtils::find(_recordData, {"workspaceId"}); own && own->is_number())
        workspaceId = Text::lookupId(*own);

    std::optional<QString> name;
    try {
        // The key decides which repository is asked, and a key not listed leaves the name empty.
        // Only the creator's name needs the workspace. Each repository is a local of its branch
        // and lives in the coroutine until its answer is there.
        if (key == QStringLiteral("customerId")) {
            CustomerRepository repo;
            name = (co_await repo.getCustomer(id)).name;
        } else if (key == QStringLiteral("supplierId")) {
            SupplierRepository repo;
            name = (co_await repo.getSupplier(id)).name;
        } else if (key == QStringLiteral("employeeId")) {
            EmployeeRepository repo;
            name = (co_await repo.getEmployee(id)).name;
        } else if (key == QStringLiteral("productId")) {
            ProductRepository repo;
            name = (co_await repo.getProduct(id)).name;
        } else if (key == QStringLiteral("userId")) {
            name = co_await creatorName(auditRepo, workspaceId, id);
        }
    } catch (...) {
        // Gone, refused or unreachable: the dialog says so in its own words.
        name.reset();
    }
    // The name dialog takes this one as its context, so nothing is opened once this one is gone.
    if (!self)
        co_return;
    // An empty name is passed on as well, so each press of the button gets an answer while this
    // dialog exists.
    NameLookupDialog::open(Text::lookupLabel(key), id, name, colour, this);
}

// The entry's details open with this dialog as their context, not the window behind it.
void RecordDetailDialog::_showLogDetail(const AuditLog &log) { LogDetailSubDialog::open(log, this); }
