/*
 * Shows one record in an overlay dialog: a tinted header, the record's fields, and its operation
 * history. The constructor builds the frame, and startDetail() fills it from the copy of the data
 * passed in, then starts the history load and, where a read function is set, a fresh read of the
 * record. Both run as detached coroutines that check a PageGuard after waiting, store their
 * outcome in members and rebuild their section from those. Rebuilding deletes the old widgets at
 * once, and refit() then adjusts the height to the new content.
 */
#include "views/details/detail_dialog_base.h"

#include "app/page_guard.h"
#include "audit/audit_detail_text.h"
#include "books/field_translator.h"
#include "repositories/audit_log_repository.h"
#include "repositories/workspace_repository.h"
#include "services/api_service.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "views/details/detail_parts.h"
#include "widgets/busy_spinner.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"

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

// Keys hidden until the toggle button asks for all fields, and then shown in italics and a paler
// grey. The match is exact, so the mix of camel case and underscores has to follow the keys in the
// data.
const QStringList kSystemFields = {QStringLiteral("id"),      QStringLiteral("userId"),     QStringLiteral("workspaceId"),
                                   QStringLiteral("version"), QStringLiteral("created_at"), QStringLiteral("updated_at")};

// Turns a press (or Enter / Space with the focus) on a row into a tap.
class TapFilter : public QObject {
public:
    // The filter is a child of the row and is deleted with it, so nobody has to keep the pointer.
    // Strong focus lets the row be reached by Tab as well as by a click.
    TapFilter(QWidget *row, std::function<void()> onTap) : QObject(row), _onTap(std::move(onTap)) {
        row->installEventFilter(this);
        row->setFocusPolicy(Qt::StrongFocus);
        row->setCursor(Qt::PointingHandCursor);
    }

protected:
    // The mouse acts on the release of the left button, the keyboard on the key press. Returning
    // true ends the event here, so neither the row nor its parents handle it again.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            _onTap();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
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

// Empties a layout for a rebuild. Widgets are deleted immediately, not by deleteLater(), so a
// caller must not be inside a signal of one of them. The recursion is needed because widgets in a
// nested layout belong to the parent widget: deleting the layout alone would leave them on screen.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // For a nested layout the item is the layout itself, so this frees it, after its contents.
        delete item;
    }
}

// The row comes back without a parent layout. The caller may append to it, such as a count or a
// stretch, and has to add it to a column.
QHBoxLayout *headingRow(QWidget *parent, const QIcon &icon, const QString &text, const char *objectName) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(parent, icon, 20));
    row->addWidget(textLabel(parent, text, ComponentStyles::brand().text, 15, 700, objectName));
    return row;
}

} // namespace


// Builds the frame only. The order matters: _body must exist before _buildRecordInfo() and the
// history section, which use it as their parent. The field rows and the history stay empty until
// startDetail().
DetailDialogBase::DetailDialogBase(const QString &entityType, qint64 recordId, const QString &subtitle, Json data,
                                   const MaterialSwatch &color, Texts texts, QWidget *context)
    : OverlayDialog(context, true), _entityType(entityType), _recordId(recordId), _subtitle(subtitle),
      _data(std::move(data)), _color(color), _texts(std::move(texts)), _auditRepo(std::make_shared<AuditLogRepository>()) {
    setWindowTitle(_texts.headerTitle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = _buildHeader(_texts.headerTitle);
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
}

// Call once the dialog is constructed. The copy at hand is shown first, so there is something to
// read while the history and the fresh record are still on their way.
void DetailDialogBase::startDetail() {
    _buildFieldRows();
    _buildOperationHistory();
    detached(_loadOperationHistory(), QStringLiteral("加载操作历史失败: "));
    if (_read) {
        // Set before the task starts: a QCoro task runs at once up to its first suspension, so
        // setting it afterwards could overwrite an outcome that came without waiting.
        _freshness = Freshness::reading;
        detached(_readRecordNow(), QStringLiteral("读取最新数据失败: "));
    }
    _showFreshness();
}

// Reads the record as stored now and ends in one of three states: unread on an exception, gone
// when the read gives no record, current when it gives one. Only the last replaces the subtitle
// and the fields; the other two leave the data on screen as it was.
QCoro::Task<> DetailDialogBase::_readRecordNow() {
    const PageGuard self(this);
    auto read = _read();
    std::optional<DetailRecord> now;
    QString failure;
    try {
        now = co_await std::move(read);
    } catch (const std::exception &e) {
        failure = failureMessage(e);
    }
    // The dialog may have been closed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        _freshness = Freshness::unread;
        _readFailure = failure;
    } else if (!now) {
        _freshness = Freshness::gone;
    } else {
        _freshness = Freshness::current;
        _subtitle = now->subtitle;
        _data = std::move(now->data);
        _showSubtitle();
        _buildFieldRows();
    }
    _showFreshness();
    // Deferred to the next pass of the event loop, so the rebuilt rows can settle before they are
    // measured. With the dialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &DetailDialogBase::refit);
}

// Brings the note and the failure bar in line with _freshness, at most one of them visible:
// neither for listCopy and current, the note for reading and gone, the bar with its retry for
// unread. Call it after each change of the state.
void DetailDialogBase::_showFreshness() {
    // The fields shown are the list's copy unless the read of the record as stored now came.
    switch (_freshness) {
    case Freshness::listCopy:
    case Freshness::current:
        _freshnessNote->hide();
        _readFailureBar->hide();
        return;
    case Freshness::reading:
        _freshnessNote->setText(QStringLiteral("正在读取最新数据，下方暂为列表中的数据"));
        break;
    case Freshness::gone:
        _freshnessNote->setText(QStringLiteral("该记录已不存在，可能已被其他成员删除；下方为列表中的数据"));
        break;
    case Freshness::unread:
        // This case returns by itself, because the lines after the switch hide the bar and show
        // the note.
        _freshnessNote->hide();
        _readFailureBar->showFailure(QStringLiteral("最新数据读取失败，下方为列表中的数据，可能已过时：") + _readFailure);
        return;
    }
    _readFailureBar->hide();
    _freshnessNote->show();
}

void DetailDialogBase::_showSubtitle() {
    // One line, cut with an ellipsis; the whole title stays in the accessible name.
    _subtitleLabel->setAccessibleName(_subtitle);
    // The widest dialog less what else stands in the header row: margins of 20 and 12, the icon's
    // 28, two gaps of 12 and 36 for the close button, which leaves 380 pixels. Change it together
    // with _buildHeader() and maximumSizeFor().
    const int room = 500 - 20 - 28 - 12 - 12 - 36 - 12;
    _subtitleLabel->setText(QFontMetrics(_subtitleLabel->font()).elidedText(_subtitle, Qt::ElideRight, room));
}

DetailDialogBase::~DetailDialogBase() = default;

// Three keys have labels of their own, the one for the id depending on the kind of record; the
// rest go to the field translator.
QString DetailDialogBase::fieldLabel(const QString &key) const {
    if (key == QStringLiteral("id"))
        return _texts.idLabel;
    if (key == QStringLiteral("userId"))
        return QStringLiteral("创建者ID");
    if (key == QStringLiteral("workspaceId"))
        return QStringLiteral("工作空间ID");
    return FieldTranslator::getChineseName(key);
}

// The cast holds because the constructor gives _body a QVBoxLayout.
QVBoxLayout *DetailDialogBase::bodyColumn() const { return static_cast<QVBoxLayout *>(_body->layout()); }

// An empty text means no chip: _buildLogItem() then adds no label for the cascade.
QString DetailDialogBase::cascadeChip(const Json &) const { return QString(); }

LogDetailOptions DetailDialogBase::logDetailOptions(const AuditLog &) const { return LogDetailOptions(); }

// The record's own workspaceId wins over the session's, but only when it is a number. With the key
// absent, null or a string, the session's workspace stands, which may itself be none.
std::optional<qint64> DetailDialogBase::lookupWorkspaceId() const {
    std::optional<qint64> workspaceId = ApiService::instance().getWorkspaceId();
    if (const Json *own = JsonUtils::find(_data, {"workspaceId"}); own && own->is_number())
        workspaceId = Text::lookupId(*own);
    return workspaceId;
}

// Works on its parameters and uses no member of the dialog, so it can finish after the dialog is
// gone; the shared pointer, taken by value, keeps the repository alive across the waits. A local
// workspace is asked through the audit repository, any other through its member list. No workspace
// or no matching member gives nullopt, and an exception passes to the awaiting caller.
QCoro::Task<std::optional<QString>> DetailDialogBase::creatorName(std::shared_ptr<AuditLogRepository> auditRepo,
                                                                  std::optional<qint64> workspaceId, qint64 userId) {
    if (!workspaceId)
        co_return std::nullopt;
    const bool local = co_await ApiService::instance().isLocalWorkspace();
    if (local)
        co_return co_await auditRepo->getUsernameByUserId(userId, *workspaceId);
    WorkspaceRepository workspaces;
    const QList<WorkspaceMember> members = co_await workspaces.getWorkspaceMembers(*workspaceId);
    for (const WorkspaceMember &member : members)
        if (member.userId == userId)
            co_return QString(member.username);
    co_return std::nullopt;
}



// At most 90 % of the window's width, never over 500, and 85 % of its height. A window of 1000 by
// 800 allows 500 by 680; one 500 wide allows 450.
QSize DetailDialogBase::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(500, int(windowSize.width() * 0.9)), int(windowSize.height() * 0.85));
}

int DetailDialogBase::contentHeightFor(int width) const {
    // The header and the whole body, not the visible part of its scroll area.
    const QLayout *column = _body->layout();
    // Word-wrapped labels grow taller as the width shrinks, so the height has to be asked for this
    // very width; the plain size hint serves only a layout whose height does not depend on it.
    const int body = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    // The 14 covers the 12 pixel spacer that the constructor puts under the scroll area, with 2 to
    // spare.
    return _header->sizeHint().height() + body + 14;
}

// Fits the height to the content after a change and leaves the width alone. Without a host window,
// or while hidden, it does nothing, so a deferred call that comes too early or too late is
// harmless.
void DetailDialogBase::refit() {
    QWidget *window = hostWindow();
    if (!window || !isVisible())
        return;
    const QSize limit = maximumSizeFor(window->size());
    // In a window 800 high the limit is 680: content of 400 gives a dialog of 400, content of 900
    // gives 680 and the body scrolls.
    resize(width(), qMin(limit.height(), contentHeightFor(width())));
    // Comes after the resize, since the position is worked out from the new size. The window's
    // origin is mapped to global coordinates first.
    move(topLeftOver(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()), size()));
}

QWidget *DetailDialogBase::_buildHeader(const QString &title) {
    auto *header = box(this, "detailHeader", tint(_color.primary()), QColor(), 0);
    // Only the top corners are rounded, like the dialog's own.
    header->setStyleSheet(header->styleSheet().replace(QStringLiteral("border-radius: 0px;"),
                                                       QStringLiteral("border-top-left-radius: 16px; border-top-right-radius: 16px;")));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 12, 16);
    row->setSpacing(12);
    row->addWidget(iconLabel(header, MaterialIcons::icon("info", _color.primary(), 28), 28), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(header, title, _color.shade(800), 18, 700, "dialogTitle"));
    _subtitleLabel = textLabel(header, _subtitle, MaterialColors::grey.shade(600), 14, -1, "dialogSubtitle");
    _subtitleLabel->setMinimumWidth(1);
    // With the width hint ignored, a long subtitle cannot widen the header; the label takes
    // whatever room the row leaves it.
    _subtitleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Needs the label created just above, whose full text it replaces with the shortened one.
    _showSubtitle();
    texts->addWidget(_subtitleLabel);
    row->addLayout(texts, 1);
    row->addWidget(makeCloseButton(header), 0, Qt::AlignTop);
    return header;
}

// Creates the toggle button, the freshness note, the failure bar and the field box, which
// _buildFieldRows() and _showFreshness() use unchecked, so it has to run before either of them.
QWidget *DetailDialogBase::_buildRecordInfo() {
    auto *section = new QWidget(_body);
    section->setObjectName(QStringLiteral("recordInfo"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QHBoxLayout *heading = headingRow(section, MaterialIcons::icon("note", _color.primary(), 20), QStringLiteral("完整数据"), "recordHeading");
    heading->addStretch(1);
    _toggleButton = new QPushButton(section);
    _toggleButton->setObjectName(QStringLiteral("toggleFieldsButton"));
    _toggleButton->setCursor(Qt::PointingHandCursor);
    _toggleButton->setFlat(true);
    _toggleButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; color: %1; font-size: 13px; }"
                                                "QPushButton:hover { background-color: %2; border-radius: 6px; }")
                                     .arg(_color.shade(700).name(), MaterialColors::grey.shade(100).name()));
    // A direct connection is enough here: the button stands in the heading, outside the field box,
    // so the rebuild does not delete the widget being clicked.
    connect(_toggleButton, &QPushButton::clicked, this, [this] {
        _showAllFields = !_showAllFields;
        _buildFieldRows();
        QTimer::singleShot(0, this, &DetailDialogBase::refit);
    });
    heading->addWidget(_toggleButton);
    column->addLayout(heading);
    _freshnessNote = textLabel(section, QString(), MaterialColors::grey.shade(700), 12, -1, "freshnessNote");
    _freshnessNote->setWordWrap(true);
    _freshnessNote->hide();
    column->addWidget(_freshnessNote);
    _readFailureBar = new LoadFailureBar(section);
    _readFailureBar->textLabel()->setObjectName(QStringLiteral("freshnessFailure"));
    connect(_readFailureBar, &LoadFailureBar::retryRequested, this, [this] {
        // Lets a retry through only from the failed state. A second request finds the state
        // already at reading and starts no second read.
        if (_freshness != Freshness::unread)
            return;
        _freshness = Freshness::reading;
        _showFreshness();
        detached(_readRecordNow(), QStringLiteral("读取最新数据失败: "));
    });
    column->addWidget(_readFailureBar);
    _fieldBox = box(section, "fieldBox", MaterialColors::grey.shade(50), MaterialColors::grey.shade(300), 8);
    auto *rows = new QVBoxLayout(_fieldBox);
    rows->setContentsMargins(12, 4, 8, 4);
    rows->setSpacing(0);
    column->addWidget(_fieldBox);
    return section;
}

// Rebuilds the field box from _data and _showAllFields, both of which must be up to date before
// the call. It runs at the start, on each toggle and after a successful fresh read.
void DetailDialogBase::_buildFieldRows() {
    const QColor iconColour = _color.shade(700);
    _toggleButton->setText(_showAllFields ? QStringLiteral("隐藏系统字段") : QStringLiteral("显示全部字段"));
    _toggleButton->setIcon(_showAllFields ? MaterialIcons::icon("visibility_off", iconColour, 16) : MaterialIcons::icon("visibility", iconColour, 16));

    QLayout *rows = _fieldBox->layout();
    clearLayout(rows);
    bool first = true;
    // Data that is not a JSON object gives no rows and ends at the placeholder below.
    if (_data.is_object()) {
        for (const auto &[stdKey, value] : _data.items()) {
            const QString key = JsonUtils::toQString(stdKey);
            const bool system = kSystemFields.contains(key);
            if (system && !_showAllFields)
                continue;
            // The divider goes in front of a row, not behind it, so skipped fields leave no stray
            // lines. With id, name and price and the system fields hidden, the box holds name, a
            // divider and price.
            if (!first)
                rows->addWidget(divider(_fieldBox));
            first = false;
            auto *row = new QWidget(_fieldBox);
            row->setObjectName(QStringLiteral("fieldRow"));
            // Keeps the raw key on the row, since the label shows only its translated name.
            row->setProperty("fieldKey", key);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 6, 0, 6);
            line->setSpacing(8);
            auto *label = textLabel(row, fieldLabel(key), MaterialColors::grey.shade(system ? 500 : 700), 13, -1, "fieldLabel");
            if (system) {
                QFont italic = label->font();
                italic.setItalic(true);
                label->setFont(italic);
                label->setStyleSheet(label->styleSheet() + QStringLiteral(" font-style: italic;"));
            }
            label->setFixedWidth(100);
            label->setWordWrap(true);
            line->addWidget(label, 0, Qt::AlignTop);
            auto *text = textLabel(row, Text::formatFieldValue(key, value), system ? MaterialColors::grey.shade(600) : nearBlack(), 13,
                                   -1, "fieldValue");
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // A long value without blanks wraps anywhere instead of widening the dialog.
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(text, 1);
            if (hasLookup(key, value)) {
                // The texts stand level with the button.
                for (QLabel *side : {label, text}) {
                    // The same 28 as the button's fixed height below; change them together.
                    side->setMinimumHeight(28);
                    side->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                }
                auto *button = new QToolButton(row);
                button->setObjectName(QStringLiteral("lookupButton"));
                button->setFixedSize(28, 28);
                button->setAutoRaise(true);
                button->setCursor(Qt::PointingHandCursor);
                button->setIcon(MaterialIcons::icon("search", _color.primary(), 16));
                button->setIconSize(QSize(16, 16));
                button->setToolTip(lookupToolTip(key));
                ComponentStyles::setRole(button, "iconButton");
                // Taken while the row is built and captured by value with the key, so a click does
                // not depend on _data, which a fresh read may replace.
                const qint64 id = Text::lookupId(value);
                connect(button, &QToolButton::clicked, this,
                        [this, key, id] { detached(lookup(key, id), QStringLiteral("查询名称失败: ")); });
                line->addWidget(button, 0, Qt::AlignTop);
            }
            rows->addWidget(row);
        }
    }
    // Still true when no row was added: the data is empty, is no object, or has only system fields
    // while those are hidden.
    if (first)
        rows->addWidget(textLabel(_fieldBox, QStringLiteral("无数据"), MaterialColors::grey.shade(600), 13, -1, "noData"));
}

QCoro::Task<> DetailDialogBase::_loadOperationHistory() {
    const PageGuard self(this);
    // A copy of the shared pointer, so the repository outlives the wait even if the dialog is
    // destroyed meanwhile.
    const auto repo = _auditRepo;
    QList<AuditLog> logs;
    std::optional<QString> failure;
    try {
        logs = co_await repo->readLogsByEntity(_recordId, _entityType);
    } catch (const std::exception &e) {
        failure = failureMessage(e);
    }
    // Same rule as in _readRecordNow(): no member is touched until the guard confirms that the
    // dialog is still there.
    if (!self)
        co_return;
    // After a failure the list is empty, so entries from an earlier load do not linger behind the
    // error.
    _history = logs;
    _historyFailure.reset();
    if (failure) {
        // The repository's own failure text already names the operation.
        const QString operation = QStringLiteral("获取操作历史失败");
        // A failure "timeout" becomes "获取操作历史失败: timeout", while a failure that is exactly the
        // operation's text is shown once, not twice.
        _historyFailure = *failure == operation ? *failure : operation + QStringLiteral(": ") + *failure;
    }
    // The three members have to be settled before the rebuild, which chooses what to show from
    // them.
    _loading = false;
    _buildOperationHistory();
    // The new rows take their styled sizes once polished: fit after that.
    QTimer::singleShot(0, this, &DetailDialogBase::refit);
}

// Rebuilds the whole section, heading included, for one of four states tested in this order:
// loading, failed, empty, filled. Loading comes first because the list is also empty then and
// would otherwise read as a record without history.
void DetailDialogBase::_buildOperationHistory() {
    auto *column = static_cast<QVBoxLayout *>(_historySection->layout());
    clearLayout(column);
    QHBoxLayout *heading = headingRow(_historySection, MaterialIcons::icon("history", _color.primary(), 20), QStringLiteral("操作历史"), "historyHeading");
    // The count appears only once it is known; during a load or after a failure it would show a
    // misleading zero.
    if (!_loading && !_historyFailure)
        heading->addWidget(textLabel(_historySection, QStringLiteral("(%1条)").arg(_history.size()),
                                     MaterialColors::grey.shade(600), 13, -1, "historyCount"));
    heading->addStretch(1);
    column->addLayout(heading);

    if (_loading) {
        auto *spinner = new BusySpinner(_color.primary(), 24, _historySection);
        spinner->setObjectName(QStringLiteral("historySpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (_historyFailure) {
        auto *failed = new LoadStateView(_historySection);
        failed->setObjectName(QStringLiteral("historyFailed"));
        failed->showError(*_historyFailure);
        // Queued: the rebuild deletes the view whose button is still being clicked.
        connect(
            failed, &LoadStateView::retryRequested, this,
            [this] {
                // The state is reset and the spinner shown before the load starts, so a result
                // that comes without waiting is not covered by the spinner again.
                _loading = true;
                _historyFailure.reset();
                _buildOperationHistory();
                detached(_loadOperationHistory(), QStringLiteral("加载操作历史失败: "));
            },
            Qt::QueuedConnection);
        column->addWidget(failed);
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
            // Dividers stand between entries only: three entries get two, a single one none.
            const bool last = i + 1 == _history.size();
            QWidget *item = _buildLogItem(_history.at(i));
            item->setParent(list);
            entries->addWidget(item);
            if (!last)
                entries->addWidget(divider(list));
        }
        column->addWidget(list);
    }

    // Added after the branches, so the note closes the section in each of the four states.
    auto *note = box(_historySection, "historyNote", MaterialColors::amber.shade(50), MaterialColors::amber.shade(200), 8);
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->setSpacing(8);
    noteRow->addWidget(iconLabel(note, MaterialIcons::icon("info", MaterialColors::amber.shade(700), 18), 18), 0, Qt::AlignTop);
    auto *noteText = textLabel(note,
                               _texts.historyNote,
                               MaterialColors::amber.shade(800), 12, -1, "historyNoteText");
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);
}

// Builds one history row: icon, badge, user and time, then a change summary and a cascade chip
// where the entry has them. The row is returned without a parent, so the caller has to give it
// one.
QWidget *DetailDialogBase::_buildLogItem(const AuditLog &log) {
    const OperationLook look = operationLook(log.operation_type);
    const QColor colour = look.colour.primary();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("historyEntry"));
    // A plain QWidget needs this attribute to paint the border from its style sheet.
    row->setAttribute(Qt::WA_StyledBackground, true);
    // A row opens its entry by Enter too: reached by Tab it shows a ring in the dialog's colour.
    row->setStyleSheet(QStringLiteral("QWidget#historyEntry { border: 2px solid transparent; border-radius: 8px; }"
                                      "QWidget#historyEntry:hover { background-color: %1; }"
                                      "QWidget#historyEntry:focus { border-color: %2; }")
                           .arg(MaterialColors::grey.shade(50).name(), _color.shade(700).name()));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);

    auto *square = box(row, "entryIcon", tint(colour), QColor(), 8);
    square->setFixedSize(32, 32);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(iconLabel(square, MaterialIcons::icon(look.icon, colour, 18), 18), 0, Qt::AlignCenter);
    line->addWidget(square, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *badge = textLabel(row, look.word, colour, 12, 600, "entryBadge");
    // Swaps the label's transparent background for a tinted pill. It depends on textLabel()
    // writing exactly this text; otherwise the badge keeps its plain look.
    badge->setStyleSheet(badge->styleSheet().replace(QStringLiteral("background: transparent;"),
                                                     QStringLiteral("background-color: %1; border-radius: 4px; padding: 1px 6px;")
                                                         .arg(cssColour(tint(colour)))));
    first->addWidget(badge);
    first->addWidget(textLabel(row, log.username, nearBlack(), 14, 500, "entryUser"), 1);
    texts->addLayout(first);
    texts->addWidget(textLabel(row, log.operation_time, MaterialColors::grey.shade(600), 12, -1, "entryTime"));
    // Other operations get no summary even if changes are recorded, and an update whose summary is
    // empty gets no blank line.
    if (log.operation_type == OperationType::update && log.changes) {
        const QString summary = changeSummary(*log.changes);
        if (!summary.isEmpty()) {
            auto *label = textLabel(row, summary, MaterialColors::grey.shade(600), 12, -1, "entrySummary");
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setAccessibleName(summary);
            // Cut to 320 pixels in the label's own font; the accessible name set above keeps the
            // full summary.
            label->setText(QFontMetrics(label->font()).elidedText(summary, Qt::ElideRight, 320));
            texts->addWidget(label);
        }
    }
    if (log.old_data && log.old_data->is_object()) {
        const auto cascade = log.old_data->find("cascade_info");
        // A missing or null cascade_info never reaches cascadeChip(), so an implementation is
        // handed an actual value.
        const QString chip = cascade != log.old_data->end() && !cascade->is_null() ? cascadeChip(*cascade) : QString();
        if (!chip.isEmpty()) {
            const QColor orange = MaterialColors::orange.primary();
            auto *label = textLabel(row, chip, MaterialColors::orange.shade(800), 11, 500, "entryCascade");
            // The text to replace must match the label's style sheet word for word, border part
            // included, or the chip gets neither fill nor frame.
            label->setStyleSheet(label->styleSheet().replace(
                QStringLiteral("background: transparent; border: none;"),
                QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 4px; padding: 1px 6px;")
                    .arg(cssColour(tint(orange)), cssColour(tint(orange, 0.3)))));
            texts->addWidget(label, 0, Qt::AlignLeft);
        }
    }
    line->addLayout(texts, 1);
    line->addWidget(iconLabel(row, MaterialIcons::icon("chevron_right", MaterialColors::grey.shade(400), 20), 20), 0, Qt::AlignVCenter);

    // The row owns the filter, so the bare new does not leak. The entry is captured by value
    // because the reference points into _history, which a later load replaces.
    new TapFilter(row, [this, log] { _showLogDetail(log); });
    return row;
}

// Opens the entry over this dialog, with the options that logDetailOptions() gives for it.
void DetailDialogBase::_showLogDetail(const AuditLog &log) { LogDetailSubDialog::open(log, this, logDetailOptions(log)); }
