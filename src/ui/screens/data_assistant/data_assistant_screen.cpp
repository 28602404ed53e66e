/*
 * Builds the data assistant's page and keeps its list, answer widgets and scrolling in step with
 * the conversation store, the data snapshot and the question flow. Changed rows are gathered and
 * handled in batches by one timer; scrolling, resizing and row changes start another, whose pass
 * makes answer widgets near the viewport and drops the rest. The map `_bubbles` ties rows to those
 * widgets, and the delegate reads heights through it, so the map must be right before a row is
 * measured again. Scrolls to the end are delayed, and flags tell them from the user's own.
 */
#include "screens/data_assistant/data_assistant_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/page_guard.h"
#include "assistant/assistant_audit_tools.h"
#include "assistant/assistant_question_flow.h"
#include "feedback/snack_bar_extension.h"
#include "screens/data_assistant/answer_bubble.h"
#include "screens/data_assistant/chat_bubble_delegate.h"
#include "screens/data_assistant/chat_list_view.h"
#include "screens/data_assistant/data_assistant_actions.h"
#include "screens/data_assistant/long_press.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "widgets/busy_spinner.h"
#include "widgets/fields/focus_keeper.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QColor kGreen = MaterialColors::green.primary();
const QColor kGrey(0x9E, 0x9E, 0x9E);

// The refresh icon turned by `angle` degrees.
QIcon turnedRefreshIcon(int angle) {
    const int size = 24;
    // 48 by 48 device pixels at ratio 2 make 24 by 24 units for the painter, so the icon stays
    // sharp on dense screens and the drawing below can count in icon units.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the centre (12, 12), turns, and moves it back; without this the icon
    // would swing around its upper left corner.
    p.translate(size / 2.0, size / 2.0);
    p.rotate(angle);
    p.translate(-size / 2.0, -size / 2.0);
    appBarIcon("refresh", size).paint(&p, QRect(0, 0, size, size));
    return QIcon(pixmap);
}

QToolButton *appBarAction(const char *name, const QString &tip, const QIcon &icon, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

DataAssistantScreen::DataAssistantScreen(QWidget *parent) : DataAssistantScreen(DataAssistantIntervals{}, parent) {}

DataAssistantScreen::DataAssistantScreen(DataAssistantIntervals intervals, QWidget *parent)
    : QWidget(parent), _intervals(intervals), _tools(std::make_shared<AssistantAuditTools>()) {
    setObjectName(QStringLiteral("dataAssistantScreen"));
    _flow = std::make_unique<AssistantQuestionFlow>(_store, _snapshot, _tools, intervals.chat);
    _longPress = new LongPressFilter(intervals.longPress, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new PageAppBar(QStringLiteral("数据分析助手"), this);
    _refreshButton = appBarAction("refreshButton", QStringLiteral("刷新业务数据"), turnedRefreshIcon(0), bar);
    _clearButton = appBarAction("clearButton", QStringLiteral("清空对话"), appBarIcon("delete_outline", 24), bar);
    auto *actions = new QWidget(bar);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(0);
    actionRow->addWidget(_refreshButton);
    actionRow->addWidget(_clearButton);
    bar->addTrailingWidget(actions);
    outer->addWidget(bar);
    _failureBar = new LoadFailureBar(this);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [this] {
        // A conversation that could not be opened is retried ahead of the business data, the same
        // precedence `_showOpeningFailure` gives to the message in the bar.
        if (_store.openingFailure() && !_store.isLoadingHistory())
            detached(_store.retryOpening(), QStringLiteral("初始化失败: "));
        else if (!_flow->isLoading() && !_snapshot.isRefreshing())
            detached(refreshSystemData(this, _snapshot), QStringLiteral("刷新业务数据失败: "));
    });
    outer->addWidget(_failureBar);

    _stack = new QStackedWidget(this);
    auto *loading = new QWidget(_stack);
    loading->setObjectName(QStringLiteral("historyLoadingPage"));
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new BusySpinner(kGreen, 36, loading), 0, Qt::AlignHCenter);
    auto *loadingText = new QLabel(QStringLiteral("正在加载对话记录..."), loading);
    loadingText->setObjectName(QStringLiteral("historyLoadingText"));
    loadingText->setStyleSheet(QStringLiteral("color: #757575;"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch(1);
    // This page gets index 0 and the chat page, added after it, index 1; the `setCurrentIndex`
    // calls below rely on that order.
    _stack->addWidget(loading);
    auto *chat = new QWidget(_stack);
    chat->setObjectName(QStringLiteral("chatPage"));
    // Needs `_longPress` from above, and makes the list, field, send button and status row that
    // the connections and `_updateBusy` below use.
    _buildChat(chat);
    _stack->addWidget(chat);
    outer->addWidget(_stack, 1);
    outer->addWidget(new FooterWidget(this));

    // Timers: one pending scroll, coalesced bubble syncs, answer repaints at most every few
    // tens of milliseconds, the refresh icon's turn.
    _scrollTimer.setSingleShot(true);
    _scrollTimer.setInterval(intervals.scrollDelay);
    // The end is read when the timer fires, not when the scroll was asked for, so rows laid out in
    // between count.
    connect(&_scrollTimer, &QTimer::timeout, this, [this] {
        QScrollBar *bar = _list->verticalScrollBar();
        // A glide still running would go on pulling the bar towards the end it was started with.
        _glide->stop();
        if (_scrollAnimated && _intervals.glide.count() > 0) {
            _glide->setStartValue(bar->value());
            _glide->setEndValue(bar->maximum());
            _glide->start();
        } else {
            scrollItselfTo(bar->maximum());
        }
    });
    _glide = new QVariantAnimation(this);
    _glide->setDuration(int(intervals.glide.count()));
    _glide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { scrollItselfTo(v.toInt()); });
    _syncTimer.setSingleShot(true);
    // With an interval of 0 the pass runs once the event loop comes round, so a burst of scroll,
    // range and row signals leads to one pass.
    _syncTimer.setInterval(0);
    connect(&_syncTimer, &QTimer::timeout, this, &DataAssistantScreen::_syncBubbles);
    _repaintTimer.setSingleShot(true);
    _repaintTimer.setInterval(intervals.repaint);
    connect(&_repaintTimer, &QTimer::timeout, this, &DataAssistantScreen::_flushRepaints);
    // Twenty ticks of 50 ms at 18 degrees make the 360 of a full turn; 342 + 18 wraps to 0.
    _refreshTurn.setInterval(50);
    connect(&_refreshTurn, &QTimer::timeout, this, [this] {
        _refreshAngle = (_refreshAngle + 18) % 360; // one turn a second
        _refreshButton->setIcon(turnedRefreshIcon(_refreshAngle));
    });

    connect(_refreshButton, &QToolButton::clicked, this, [this] {
        // The same test by which `_updateBusy` disables the button: no refresh while a question
        // runs or another refresh is under way.
        if (!_flow->isLoading() && !_snapshot.isRefreshing())
            detached(refreshSystemData(this, _snapshot), QStringLiteral("刷新业务数据失败: "));
    });
    connect(_clearButton, &QToolButton::clicked, this,
            [this] { detached(clearChatHistory(this, _store), QStringLiteral("清空对话失败: ")); });
    connect(&_snapshot, &AssistantDataSnapshot::refreshingChanged, this, [this](bool refreshing) {
        if (refreshing) {
            _refreshTurn.start();
        } else {
            _refreshTurn.stop();
            _refreshAngle = 0;
            _refreshButton->setIcon(turnedRefreshIcon(0));
        }
        _updateBusy();
    });
    connect(&_store, &ChatHistoryStore::loadingHistoryChanged, this, [this](bool loading) {
        _stack->setCurrentIndex(loading ? 0 : 1);
        // `_syncBubbles` makes no bubbles while the list is hidden behind the loading page, so
        // showing the chat page asks for another pass.
        if (!loading)
            _scheduleSync();
    });
    connect(&_store, &ChatHistoryStore::openingFailureChanged, this, &DataAssistantScreen::_showOpeningFailure);
    connect(&_snapshot, &AssistantDataSnapshot::loadEnded, this, &DataAssistantScreen::_showOpeningFailure);
    connect(&_store, &ChatHistoryStore::scrollToBottomRequested, this, [this](bool animated) { scrollChatToBottom(animated); });
    // The conversation on screen is not the one this machine keeps: said once, until a save works.
    connect(&_store, &ChatHistoryStore::saveFailed, this,
            [this](const QString &reason) { showErrorSnackBar(this, QStringLiteral("保存对话历史失败: ") + reason); });
    connect(_flow.get(), &AssistantQuestionFlow::loadingChanged, this, &DataAssistantScreen::_updateBusy);
    connect(_flow.get(), &AssistantQuestionFlow::statusTextChanged, this, &DataAssistantScreen::_updateBusy);
    // The field is emptied when the flow accepts the question, not when it is sent, so a question
    // that is not accepted stays there to be edited.
    connect(_flow.get(), &AssistantQuestionFlow::questionAccepted, this, [this] { _field->clear(); });
    // No row is taken from the signal, so each bubble is filled again. `_rowChanged` only
    // schedules the sync and does not alter `_bubbles`, which this loop is walking.
    connect(_flow.get(), &AssistantQuestionFlow::expandedReasoningChanged, this, [this] {
        for (auto it = _bubbles.cbegin(); it != _bubbles.cend(); ++it)
            _rowChanged(it.key());
    });

    // The signals connected above report changes only, so the state at the start is applied once
    // by hand.
    _stack->setCurrentIndex(_store.isLoadingHistory() ? 0 : 1);
    _updateBusy();
    // Started after the connections, so that what the store signals while it loads already reaches
    // the screen.
    detached(_store.initializeAndLoadHistory(), QStringLiteral("初始化失败: "));
}

void DataAssistantScreen::_showOpeningFailure() {
    const std::optional<QString> &opening = _store.openingFailure();
    // The conversation's failure hides the data's; once it is gone, the snapshot's last failure,
    // if there is one, takes its place.
    _failureBar->showFailureOrHide(opening ? opening : _snapshot.lastFailure());
}

DataAssistantScreen::~DataAssistantScreen() {
    // The question goes first (its request is aborted), then the list lets go of the conversation.
    _flow.reset();
    // The list is a child widget, deleted by the `QWidget` destructor after this class's members
    // are gone; it must not still be attached to the store's model then.
    _list->setModel(nullptr);
}

void DataAssistantScreen::_buildChat(QWidget *page) {
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _delegate = new ChatBubbleDelegate(
        [this](int row, int width) {
            // A row that is not in the map and one whose bubble is gone both give null, and the
            // delegate then paints and measures the row from its text.
            const AnswerBubble *bubble = _bubbles.value(row);
            return bubble ? bubble->heightForWidth(width) : -1;
        },
        this);
    _list = new ChatListView(page);
    _list->setObjectName(QStringLiteral("messageList"));
    _list->setModel(&_store.messageModel());
    _list->setItemDelegate(_delegate);
    // Makes the scroll bar count in pixels, on which the glide and the single step of 24 rely; by
    // item, a long answer would jump past in one step.
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setFrameShape(QFrame::NoFrame);
    // Rows are laid out 200 at a time between events, so the scroll range of a long conversation
    // grows over several turns; the `rangeChanged` connections below keep up with it.
    _list->setLayoutMode(QListView::Batched);
    _list->setBatchSize(200);
    _list->setStyleSheet(QStringLiteral("QListView { background: #F5F5F5; } QListView::item { background: transparent; }"));
    // Mouse events go to the viewport, not to the list itself, so the filter has to sit there.
    _list->viewport()->installEventFilter(this);
    _list->verticalScrollBar()->setSingleStep(24);
    QScrollBar *bar = _list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // A glide's own steps also pass below the maximum; `_scrollingItself` keeps them from
        // being taken for the user's. Returning to the end by hand does not set `_followingEnd`
        // again.
        if (!_scrollingItself && value < bar->maximum())
            _followingEnd = false; // the user scrolled away
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // While a scroll is pending or a glide runs, the bar is left to them; jumping here would
        // cut the animation short.
        if (_followingEnd && !_scrollTimer.isActive() && _glide->state() != QAbstractAnimation::Running)
            scrollItselfTo(maximum);
    });
    _longPress->watch(_list->viewport());
    connect(_longPress, &LongPressFilter::longPressed, this, [this](QWidget *widget, QPoint at) {
        if (widget == _list->viewport()) {
            const QModelIndex index = _list->indexAt(at);
            // A row is wider than its bubble, so a press in the empty space beside the bubble
            // copies nothing.
            if (index.isValid() && _delegate->bubbleRect(_list->visualRect(index), index).contains(at))
                copyToClipboard(index.data(ChatMessageModel::ContentRole).toString());
            return;
        }
        // The press may land on a view inside a bubble; climbing through the parents finds the
        // bubble it belongs to.
        for (QWidget *w = widget; w; w = w->parentWidget())
            if (auto *bubble = qobject_cast<AnswerBubble *>(w)) {
                copyToClipboard(bubble->content());
                return;
            }
    });
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &DataAssistantScreen::_scheduleSync);
    connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &DataAssistantScreen::_scheduleSync);
    ChatMessageModel &model = _store.messageModel();
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        _bubbles.clear(); // the view deletes its index widgets itself
        // Heights are kept by row number, and after a reset the same number stands for another
        // message.
        _delegate->invalidateAll();
        _scheduleSync();
    });
    connect(&model, &QAbstractItemModel::rowsInserted, this, &DataAssistantScreen::_scheduleSync);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int) {
        // A removal shifts the rows behind it: with rows 2 and 3 gone, the answer at 5 is now at
        // 3. So entries from `first` on are dropped, and the sync makes bubbles for those in view.
        for (auto it = _bubbles.begin(); it != _bubbles.end();) {
            if (it.key() >= first) {
                _delegate->invalidate(it.key());
                it = _bubbles.erase(it);
            } else {
                ++it;
            }
        }
        _scheduleSync();
    });
    connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // A set, so a row that changes a hundred times between two flushes is handled once.
        for (int row = from.row(); row <= to.row(); ++row)
            _dirtyRows.insert(row);
        // A running timer is not restarted: a steady stream of changes would otherwise put the
        // flush off until the stream pauses.
        if (!_repaintTimer.isActive())
            _repaintTimer.start();
    });
    column->addWidget(_list, 1);

    _statusRow = new QWidget(page);
    _statusRow->setObjectName(QStringLiteral("statusRow"));
    auto *status = new QHBoxLayout(_statusRow);
    status->setContentsMargins(16, 6, 16, 6);
    status->addWidget(new BusySpinner(kGreen, 16, _statusRow));
    _statusLabel = new QLabel(_statusRow);
    _statusLabel->setObjectName(QStringLiteral("statusLabel"));
    _statusLabel->setTextFormat(Qt::PlainText);
    _statusLabel->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    status->addWidget(_statusLabel, 1);
    column->addWidget(_statusRow);

    auto *inputBar = new QFrame(page);
    inputBar->setObjectName(QStringLiteral("inputBar"));
    inputBar->setStyleSheet(QStringLiteral("#inputBar { background: white; border-top: 1px solid #E0E0E0; }"));
    auto *input = new QHBoxLayout(inputBar);
    input->setContentsMargins(12, 10, 12, 10);
    input->setSpacing(10);
    _field = new QPlainTextEdit(inputBar);
    _field->setObjectName(QStringLiteral("questionField"));
    _field->setPlaceholderText(QStringLiteral("请输入您的问题..."));
    _field->setTabChangesFocus(true);
    _field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F5F5F5; border: 1px solid #E0E0E0; border-radius: 20px;"
                                         " padding: 6px 12px; font-size: 15px; }"
                                         "QPlainTextEdit:focus { border: 2px solid #4CAF50; }"));
    _field->installEventFilter(this);
    // One to five visible lines.
    const auto fitLines = [this] {
        // A `QPlainTextEdit` document gives its height in lines, not pixels. Eight lines are held
        // to 5 and bring the scroll bar; an empty field keeps one.
        const int wanted = int(_field->document()->size().height());
        const int lines = std::clamp(wanted, 1, 5);
        const int lineHeight = _field->fontMetrics().lineSpacing();
        _field->setVerticalScrollBarPolicy(wanted > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // On top of the lines come the style sheet's padding of 6 and focused border of 2, above
        // and below, the document's margins and 4 to spare. Three lines of 20 with a margin of 4
        // give 60 + 12 + 4 + 8 + 4 = 88.
        _field->setFixedHeight(lines * lineHeight + 2 * 6 + 2 * 2 + int(_field->document()->documentMargin() * 2) + 4);
    };
    connect(_field->document(), &QTextDocument::contentsChanged, this, fitLines);
    fitLines();
    input->addWidget(_field, 1, Qt::AlignBottom);
    _sendButton = new QToolButton(inputBar);
    _sendButton->setObjectName(QStringLiteral("sendButton"));
    _sendButton->setToolTip(QStringLiteral("发送"));
    _sendButton->setFixedSize(50, 50);
    _sendButton->setIcon(MaterialIcons::icon("send", Qt::white, 24));
    _sendButton->setIconSize(QSize(24, 24));
    _sendButton->setCursor(Qt::PointingHandCursor);
    connect(_sendButton, &QToolButton::clicked, this, &DataAssistantScreen::_send);
    input->addWidget(_sendButton, 0, Qt::AlignBottom);
    column->addWidget(inputBar);
}

bool DataAssistantScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return and the keypad's Enter send; with Shift the key goes on to the field and starts a
        // new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            _send(); // nothing while an answer runs
            return true;
        }
    }
    if (_list && watched == _list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = _list->indexAt(at);
        // Only rows without a bubble have the icon painted by the delegate; a bubble reports its
        // own through `copyRequested`.
        if (index.isValid() && !_bubbles.value(index.row()) &&
            _delegate->copyIconRect(_list->visualRect(index), index).contains(at))
            copyToClipboard(index.data(ChatMessageModel::ContentRole).toString());
    }
    return QWidget::eventFilter(watched, event);
}

void DataAssistantScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _delegate->setWindowWidth(window()->width());
    // A kept height is matched by row width alone, but a bubble's limit also depends on the
    // window: a row of 900 allows 800 in a window of 1000 and 640 in one of 800. So all heights
    // are forgotten.
    _delegate->invalidateAll();
    for (auto it = _bubbles.cbegin(); it != _bubbles.cend(); ++it)
        if (*it)
            (*it)->setMaxBubbleWidth(ChatBubbleDelegate::maxBubbleWidth(_list->viewport()->width(), window()->width()));
    _scheduleSync();
}

void DataAssistantScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _scheduleSync(); // bubbles were let go while another page covered this one
}

void DataAssistantScreen::_send() {
    // Enter in the field comes here even while the send button is disabled, so the flow is asked
    // again.
    if (_flow->isLoading())
        return;
    detached(_flow->sendQuestion(_field->toPlainText()), QStringLiteral("提问失败: "));
}

void DataAssistantScreen::_updateBusy() {
    const bool loading = _flow->isLoading();
    _statusRow->setVisible(loading);
    const QString status = _flow->statusText();
    _statusLabel->setText(status.isEmpty() ? QStringLiteral("正在分析数据...") : status);
    setEnabledKeepingFocus(_sendButton, !loading);
    const QColor fill = loading ? kGrey : kGreen;
    // The border is always 2 pixels wide and takes the fill's colour without focus, so gaining
    // focus changes its colour and not the button's size.
    _sendButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 2px solid %1; border-radius: 25px; }"
                                              "QToolButton:focus { border-color: %2; }")
                                   .arg(fill.name(), fill.darker(170).name()));
    // Depends on both the flow and the snapshot, which is why the signals of both lead to this
    // method.
    setEnabledKeepingFocus(_refreshButton, !loading && !_snapshot.isRefreshing());
}

void DataAssistantScreen::copyToClipboard(const QString &text) {
    // Taken before the clipboard is set and asked afterwards, so the snack bar is shown only if
    // the screen is still there.
    const PageGuard self(this);
    QGuiApplication::clipboard()->setText(text);
    if (self)
        showSuccessSnackBar(this, QStringLiteral("文本已复制到剪贴板"));
}

void DataAssistantScreen::scrollChatToBottom(bool animate) {
    _scrollAnimated = animate;
    // Set with the request, not on arrival, so what grows before the timer fires is followed too.
    _followingEnd = true;
    _scrollTimer.start(); // one pending scroll: a later request replaces it
}

void DataAssistantScreen::scrollItselfTo(int value) {
    // `setValue` emits `valueChanged` before it returns, so the flag is up exactly while the
    // handler in `_buildChat` looks at it.
    _scrollingItself = true;
    _list->verticalScrollBar()->setValue(value);
    _scrollingItself = false;
}

int DataAssistantScreen::bubbleWidgetCount() const {
    int count = 0;
    for (const auto &bubble : _bubbles)
        if (bubble)
            ++count;
    return count;
}

AnswerBubble *DataAssistantScreen::bubbleAt(int row) const { return _bubbles.value(row); }

// Asks only the rows that have a bubble, so it is also true when there are none.
bool DataAssistantScreen::bubblesLaidOut() const {
    for (const auto &bubble : _bubbles)
        if (bubble && !bubble->isLaidOut())
            return false;
    return true;
}

void DataAssistantScreen::_scheduleSync() {
    if (!_syncTimer.isActive())
        _syncTimer.start();
}

// Answer bubbles exist for the rows in view (and one row either side) and for no other.
void DataAssistantScreen::_syncBubbles() {
    const ChatMessageModel &model = _store.messageModel();
    const int rows = model.rowCount();
    // A hidden list needs no widgets; `showEvent` and the end of loading ask for a new pass.
    if (rows == 0 || !_list->isVisible()) {
        _dropBubbles();
        return;
    }
    // The rows whose rectangles meet the viewport, from the first one at its top; while the
    // view is still laying out, a screenful at most.
    const QRect view = _list->viewport()->rect();
    const QModelIndex first = _list->indexAt(QPoint(view.center().x(), view.top() + 1));
    int from = first.isValid() ? first.row() : 0;
    int to = from;
    while (to + 1 < rows && to - from < 60 && _list->visualRect(model.index(to + 1)).top() < view.bottom())
        ++to;
    // One row more on either side, kept within the list: rows 4 to 7 in view of 9 give 3 to 8, and
    // row 0 stays the lowest.
    from = std::max(0, from - 1);
    to = std::min(rows - 1, to + 1);
    for (auto it = _bubbles.begin(); it != _bubbles.end();) {
        if (it.key() < from || it.key() > to || !*it) {
            const QModelIndex index = model.index(it.key());
            // The entry goes before the row is measured again: the delegate must find no bubble
            // there, or it would take the height of the widget being removed.
            it = _bubbles.erase(it);
            _list->setIndexWidget(index, nullptr);
            _delegate->remeasure(index);
        } else {
            ++it;
        }
    }
    const int maxWidth = ChatBubbleDelegate::maxBubbleWidth(_list->viewport()->width(), window()->width());
    for (int row = from; row <= to; ++row) {
        // Bubbles already there keep their laid-out text. Questions and the welcome message get no
        // widget, as the delegate paints them.
        if (_bubbles.contains(row) || model.data(model.index(row), ChatMessageModel::RoleRole).toString() != QLatin1String("assistant"))
            continue;
        // Made without a parent: `setIndexWidget` below puts it into the viewport and gives the
        // list ownership.
        auto *bubble = new AnswerBubble;
        bubble->setMaxBubbleWidth(maxWidth);
        connect(bubble, &AnswerBubble::copyRequested, this, [this, bubble] { copyToClipboard(bubble->content()); });
        connect(bubble, &AnswerBubble::heightChanged, this, [this, bubble] { _bubbleHeightChanged(bubble); });
        connect(bubble, &AnswerBubble::reasoningToggled, this, [this, bubble] {
            // The row is looked up at the click, not captured, as a bubble may have left the map
            // since; -1 then means there is nothing to toggle.
            const int at = _bubbles.key(bubble, -1);
            if (at >= 0)
                _flow->toggleReasoning(at);
        });
        // The order matters: `_fillBubble` finds the bubble through the map, the list then
        // receives a filled widget, and `remeasure` last replaces the height taken from the plain
        // text.
        _bubbles.insert(row, bubble);
        _fillBubble(row);
        _list->setIndexWidget(model.index(row), bubble);
        _delegate->remeasure(model.index(row));
    }
}

void DataAssistantScreen::_dropBubbles() {
    for (auto it = _bubbles.cbegin(); it != _bubbles.cend(); ++it)
        _list->setIndexWidget(_store.messageModel().index(it.key()), nullptr);
    _bubbles.clear();
    // The kept heights came partly from these bubbles; rows are measured from their text when the
    // list next asks.
    _delegate->invalidateAll();
}

// Puts the row's present message into its bubble and returns whether what it shows changed. A row
// without a bubble also gives false, so `_flushRepaints` tests for the bubble separately.
bool DataAssistantScreen::_fillBubble(int row) {
    AnswerBubble *bubble = _bubbles.value(row);
    if (!bubble)
        return false;
    const bool changed =
        bubble->showMessage(_store.messageModel(), row, _store.showReasoning(), _flow->expandedReasoning().contains(row));
    _longPress->watch(bubble); // a new answer text comes in new widgets
    return changed;
}

void DataAssistantScreen::_rowChanged(int row) {
    _fillBubble(row);
    _delegate->remeasure(_store.messageModel().index(row));
    _scheduleSync();
}

// A bubble's text laid out further: its row is measured again, and a list that was at its end or
// on its way there stays there.
void DataAssistantScreen::_bubbleHeightChanged(AnswerBubble *bubble) {
    const int row = _bubbles.key(bubble, -1);
    if (row < 0)
        return;
    QScrollBar *bar = _list->verticalScrollBar();
    // Read before the row is measured again, since a taller row raises the maximum and a bar at
    // its end would no longer seem to be there. A bar the user brought back to the end by hand
    // counts as well.
    const bool following = _followingEnd || _scrollTimer.isActive() || _glide->state() == QAbstractAnimation::Running ||
                           bar->value() >= bar->maximum();
    _delegate->remeasure(_store.messageModel().index(row));
    _longPress->watch(bubble); // its new views
    // A pending scroll is left to fire, as starting it again for each piece laid out would keep
    // putting it off.
    if (following && !_scrollTimer.isActive())
        scrollChatToBottom(_scrollAnimated);
    _scheduleSync();
}

// A row with a bubble is measured again only when what the bubble shows changed, and the bubble
// draws its own views: the list draws again only the rows it paints itself. A bubble that
// already shows all it will (an answer past the most that is shown, a reasoning that is folded)
// costs nothing per batch however long its answer grows.
void DataAssistantScreen::_flushRepaints() {
    _list->applyDataChanges([this](int row) { return _bubbles.value(row) != nullptr; });
    // Taken out before the loop, so rows marked while this batch is handled wait for the next one.
    const QSet<int> rows = std::exchange(_dirtyRows, {});
    for (int row : rows) {
        const bool hasBubble = _bubbles.value(row) != nullptr;
        // `_fillBubble` stands first so that it runs for each row. Without a bubble it gives
        // false, and the row is measured again because its height follows its text.
        if (_fillBubble(row) || !hasBubble)
            _delegate->remeasure(_store.messageModel().index(row));
    }
    // Changed heights can bring other rows into view or push them out.
    if (!rows.isEmpty())
        _scheduleSync();
}
