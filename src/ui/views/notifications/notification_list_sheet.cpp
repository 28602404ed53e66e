/*
 * Shows the notifications in a sheet at the bottom of the window and lets the user reload, mark or
 * clear them. Buttons, F5 and the first show start coroutines through `_start`; these change the
 * model, `_total`, `_isLoading` and `_loadFailure` and then call `_showState`, which derives the
 * visible page, title and buttons from them. The sheet can be closed and deleted while a request
 * runs, so the actions test their `PageGuard` after each wait before touching a member.
 * `showNotificationListSheet` creates the sheet, waits for its end and then reports it.
 */
#include "views/notifications/notification_list_sheet.h"

#include "app/page_guard.h"
#include "feedback/dialog_waiter.h"
#include "feedback/snack_bar_extension.h"
#include "models/api_error.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "views/notifications/notification_list_model.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace {
// Pages of the content.
enum Page { Loading, Failed, Empty, List };
// A drag down by more than this closes the sheet.
constexpr qreal closingDrag = 80;

QLabel *sheetIconLabel(QWidget *parent, const QIcon &icon, int size) {
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Plain text keeps characters such as "<" from being read as markup. The text is centred here; the
// dialog below sets its own labels to the left afterwards.
QLabel *textLabel(QWidget *parent, const QString &objectName, const QString &text, const QString &style) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

// The confirmation of "清除": yes only through "确定".
class ClearHistoryDialog : public OverlayDialog {
public:
    explicit ClearHistoryDialog(QWidget *context) : OverlayDialog(context, true) {
        setObjectName(QStringLiteral("clearHistoryDialog"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 22, 24, 18);
        layout->setSpacing(14);
        auto *title = textLabel(this, QStringLiteral("dialogTitle"), QStringLiteral("清除历史"),
                                QStringLiteral("font-size: 18px; font-weight: bold; color: #212121;"));
        title->setAlignment(Qt::AlignLeft);
        layout->addWidget(title);
        auto *text = textLabel(this, QStringLiteral("dialogContent"), QStringLiteral("确定要清除所有历史消息吗？此操作不可恢复。"),
                               QStringLiteral("font-size: 14px; color: #424242;"));
        text->setAlignment(Qt::AlignLeft);
        text->setWordWrap(true);
        layout->addWidget(text);
        const DialogButtonRow buttons = makeQuestionButtonRow(this, QStringLiteral("确定"), MaterialColors::red.primary());
        layout->addWidget(buttons.row);
        // `clearHistory` tests for `Accepted`, so closing the dialog in another way counts as no.
        connect(buttons.left, &QPushButton::clicked, this, &QDialog::accept);
    }

protected:
    // A window 300 wide gives 270, one 800 wide gives the full 360; 48 pixels of the window's
    // height stay free.
    QSize maximumSizeFor(const QSize &windowSize) const override {
        return QSize(qMin(360, int(windowSize.width() * 0.9)), windowSize.height() - 48);
    }
};
} // namespace

NotificationListSheet::NotificationListSheet(QWidget *context, qint64 workspaceId)
    : OverlayDialog(context, true), _workspaceId(workspaceId), _model(new NotificationListModel(this)),
      _title(new QLabel(this)), _markReadButton(new QPushButton(QStringLiteral("已读"), this)),
      _clearButton(new QPushButton(QStringLiteral("清除"), this)), _content(new QStackedWidget(this)),
      _list(new QListView(this)) {
    setObjectName(QStringLiteral("notificationListSheet"));
    setClosesOnEscape(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    auto *handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(MaterialColors::grey.shade(300).name()));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 12, 10);
    header->setSpacing(8);
    header->addWidget(sheetIconLabel(this, MaterialIcons::icon("notifications_none", MaterialColors::orange.primary(), 22), 22));
    _title->setObjectName(QStringLiteral("sheetTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #212121;"));
    header->addWidget(_title, 1);
    _markReadButton->setObjectName(QStringLiteral("markAllReadButton"));
    _markReadButton->setIcon(MaterialIcons::icon("done_all", MaterialColors::blue.primary(), 18));
    _markReadButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; }")
                                       .arg(MaterialColors::blue.primary().name()));
    _clearButton->setObjectName(QStringLiteral("clearButton"));
    _clearButton->setIcon(MaterialIcons::icon("delete_outline", MaterialColors::grey.shade(600), 18));
    _clearButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; }")
                                    .arg(MaterialColors::grey.shade(600).name()));
    for (QPushButton *b : {_markReadButton, _clearButton}) {
        b->setCursor(Qt::PointingHandCursor);
        // The buttons can be reached with Tab, but a click does not move the focus to them.
        b->setFocusPolicy(Qt::TabFocus);
        header->addWidget(b);
    }
    layout->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(MaterialColors::grey.shade(200).name()));
    layout->addWidget(divider);

    // Content pages, in the order of `Page`.
    auto *loading = new QWidget(_content);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new BusySpinner(MaterialColors::orange.primary(), 32, loading);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _content->addWidget(loading);

    _failed = new LoadStateView(_content);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    _content->addWidget(_failed);

    auto *empty = new QWidget(_content);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(sheetIconLabel(empty, MaterialIcons::icon("inbox", MaterialColors::grey.shade(400), 56), 56));
    emptyLayout->addWidget(textLabel(empty, QStringLiteral("emptyText"), QStringLiteral("暂无消息"),
                                     QStringLiteral("font-size: 16px; color: #757575;")));
    emptyLayout->addWidget(textLabel(empty, QStringLiteral("emptyHint"), QStringLiteral("其他成员的操作会显示在这里"),
                                     QStringLiteral("font-size: 13px; color: #9E9E9E;")));
    emptyLayout->addStretch();
    _content->addWidget(empty);

    _list->setObjectName(QStringLiteral("notificationList"));
    _list->setModel(_model);
    // The view does not take ownership of its delegate, so the list is given as parent to delete
    // it.
    _list->setItemDelegate(new NotificationCardDelegate(_list));
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFocusPolicy(Qt::NoFocus);
    // Cards differ in height, and scrolling by item would jump a whole card at a time.
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    _content->addWidget(_list);
    // The bar stands outside the stacked pages, so it can be seen together with the list.
    _failureBar = new LoadFailureBar(this);
    layout->addWidget(_failureBar);
    layout->addWidget(_content, 1);

    // The desktop's pull-down: F5 loads the list again.
    auto *refresh = new QAction(this);
    refresh->setObjectName(QStringLiteral("refreshAction"));
    refresh->setShortcut(Qt::Key_F5);
    // The action is in no menu or button; its shortcut works because it is added to the sheet
    // itself.
    addAction(refresh);
    connect(refresh, &QAction::triggered, this, [this] { _start(&NotificationListSheet::loadNotifications); });
    connect(_failed, &LoadStateView::retryRequested, this, [this] { _start(&NotificationListSheet::loadNotifications); });
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [this] { _start(&NotificationListSheet::loadNotifications); });
    connect(_markReadButton, &QPushButton::clicked, this, [this] { _start(&NotificationListSheet::markAllAsRead); });
    connect(_clearButton, &QPushButton::clicked, this, [this] { _start(&NotificationListSheet::clearHistory); });
    // Has to come last, as it uses the widgets made above. `_isLoading` starts as true, so the
    // spinner is up before the first load begins.
    _showState();
}

// The action runs at once up to its first real wait, so a load has already switched to the spinner
// when this returns.
void NotificationListSheet::_start(QCoro::Task<> (NotificationListSheet::*action)()) {
    detached((this->*action)(), QStringLiteral("通知列表操作失败: "));
}

void NotificationListSheet::showEvent(QShowEvent *event) {
    OverlayDialog::showEvent(event);
    // A widget can get several show events, for example when its window is restored; only the
    // first one loads.
    if (!_loadStarted) {
        _loadStarted = true;
        _start(&NotificationListSheet::loadNotifications);
    }
}

// Has to be called after a change to the model, `_total`, `_isLoading` or `_loadFailure`, as
// nothing else brings the widgets in line with them. A total of 12 gives "通知 (12)", a total of 0
// the bare word.
void NotificationListSheet::_showState() {
    _title->setText(_total == 0 ? QStringLiteral("通知") : QStringLiteral("通知 (%1)").arg(_total));
    const auto &items = _model->notifications();
    // `any_of` is false for an empty list, so the button hides both with no rows and with all of
    // them read.
    _markReadButton->setVisible(std::any_of(items.begin(), items.end(), [](const NotificationItem &n) { return n.isNew; }));
    _clearButton->setVisible(!items.isEmpty());
    // With three rows and a failed load the bar appears above the list; with no rows the failure
    // page below takes over, and during a load neither is shown.
    _failureBar->showFailureOrHide(!_isLoading && !items.isEmpty() ? _loadFailure : std::nullopt);
    // Loading comes first, so a reload covers the rows with the spinner although the model still
    // holds them.
    if (_isLoading) {
        _content->setCurrentIndex(Loading);
    } else if (_loadFailure && items.isEmpty()) {
        _failed->showError(*_loadFailure);
        _content->setCurrentIndex(Failed);
    } else {
        _content->setCurrentIndex(items.isEmpty() ? Empty : List);
    }
}

QCoro::Task<> NotificationListSheet::loadNotifications() {
    const PageGuard self(this);
    // Taken before the wait and compared after it. If F5 starts load 2 while load 1 is under way,
    // the answer to load 1 is dropped and `_isLoading` stays true for load 2.
    const quint64 load = _loads.start();
    _isLoading = true;
    // The former failure goes when a new try begins, and its bar or page with it.
    _loadFailure.reset();
    _showState();
    try {
        NotificationResponse response = co_await _notificationService.getNotifications(_workspaceId);
        // The guard is tested first because `_loads` is itself a member of the sheet.
        if (!self || !_loads.isCurrent(load))
            co_return;
        _model->setNotifications(std::move(response.notifications));
        // The count in the title is the response's total, not the number of rows received.
        _total = response.total;
        _isLoading = false;
    } catch (const std::exception &e) {
        // A failure of an overtaken load is dropped like its answer would be; it must not end the
        // spinner of the newer one.
        if (!self || !_loads.isCurrent(load))
            co_return;
        _isLoading = false;
        // The rows and the total are left as they were, which is how `_showState` can choose
        // between bar and page.
        _loadFailure = QStringLiteral("加载通知失败: ") + failureMessage(e);
    }
    _showState();
}

QCoro::Task<> NotificationListSheet::markAllAsRead() {
    const PageGuard self(this);
    // A failure here leaves the coroutine before the reload and the message, and ends up in
    // `_start`.
    co_await _notificationService.markAllAsRead(_workspaceId);
    if (!self)
        co_return;
    // The rows are not changed locally; their new read state comes with the reload.
    co_await loadNotifications();
    if (!self)
        co_return;
    // Shown even when the reload failed, since `loadNotifications` turns a failure into state
    // instead of throwing it: the marking itself has succeeded by then.
    showPlainSnackBar(this, QStringLiteral("已标记全部已读"), std::chrono::seconds(1));
}

QCoro::Task<> NotificationListSheet::clearHistory() {
    const PageGuard self(this);
    // The result is read from the dialog into a plain bool, so nothing below depends on the dialog
    // still existing.
    const bool confirmed = co_await showAndTake(new ClearHistoryDialog(this),
                                                [](ClearHistoryDialog &d) { return d.result() == QDialog::Accepted; });
    if (!self || !confirmed)
        co_return;
    std::optional<QString> unknownOutcome; // reloaded for below: no co_await inside a handler
    try {
        co_await _notificationService.clearHistory(_workspaceId);
        if (!self)
            co_return;
        // The title keeps the last load's count until the next load.
        _model->setNotifications({});
        // With no rows left this shows the empty page and hides both buttons.
        _showState();
        showPlainSnackBar(this, QStringLiteral("已清除历史消息"));
    } catch (const ApiError &e) {
        // Only an `ApiError` is handled here; another exception leaves the coroutine and ends up
        // in `_start`.
        if (!self)
            co_return;
        // The history may have been cleared: not "清除失败", and the list shows what the server holds.
        if (e.isOutcomeUnknown())
            unknownOutcome = e.message;
        else
            showPlainSnackBar(this, QStringLiteral("清除失败: ") + e.toString());
    }
    // Success and a definite refusal have been reported by now; only an unknown outcome goes on to
    // the reload.
    if (!unknownOutcome)
        co_return;
    // The reload comes before the message, so the user reads it beside the list it refers to.
    co_await loadNotifications();
    if (self)
        showPlainSnackBar(this, *unknownOutcome);
}

QSize NotificationListSheet::maximumSizeFor(const QSize &windowSize) const {
    return QSize(windowSize.width(), int(windowSize.height() * 0.7));
}

// Independent of the width and of the page shown, so the sheet keeps its height when the spinner
// gives way to the list.
int NotificationListSheet::contentHeightFor(int) const { return maximumHeight(); }

// Centred across the window and flush with its lower edge. `QRect::bottom()` is the last row
// inside, hence the 1: a window at 0 with height 1000 and a sheet of 700 give 999 + 1 - 700 = 300.
QPoint NotificationListSheet::topLeftOver(const QRect &window, const QSize &size) const {
    return QPoint(window.x() + (window.width() - size.width()) / 2, window.bottom() + 1 - size.height());
}

// A press on the content records no start, so a later move from there cannot close the sheet.
void NotificationListSheet::mousePressEvent(QMouseEvent *event) {
    // The sheet is dragged by its handle and header, above the content.
    if (event->button() == Qt::LeftButton && event->position().y() < _content->geometry().top())
        _dragStartY = event->globalPosition().y();
    OverlayDialog::mousePressEvent(event);
}

void NotificationListSheet::mouseMoveEvent(QMouseEvent *event) {
    // Global positions do not depend on where the sheet is. A drag from 100 closes at 181 but not
    // at 180, and an upward one gives a negative distance.
    if (_dragStartY && (event->buttons() & Qt::LeftButton) && event->globalPosition().y() - *_dragStartY > closingDrag) {
        // Cleared before the sheet is rejected, so a further move of the same drag cannot reject
        // it again.
        _dragStartY.reset();
        reject();
        return;
    }
    OverlayDialog::mouseMoveEvent(event);
}

void NotificationListSheet::mouseReleaseEvent(QMouseEvent *event) {
    _dragStartY.reset();
    OverlayDialog::mouseReleaseEvent(event);
}

QCoro::Task<> showNotificationListSheet(QWidget *context, std::function<void()> onClosed, qint64 workspaceId) {
    // Without a context no sheet is made and `onClosed` is not called.
    if (!context)
        co_return;
    auto *sheet = new NotificationListSheet(context, workspaceId);
    // The deletion is deferred to the event loop, so the sheet still exists while other receivers
    // of `finished` run.
    QObject::connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->showOverWindow();
    // Escape, a press outside and the drag all end in the dialog's one `done`, so this resumes
    // once however the sheet was closed.
    co_await DialogWaiter::finished(sheet);
    // The sheet may be gone by now and is not touched again. The check is needed because calling
    // an empty `std::function` throws.
    if (onClosed)
        onClosed();
}
