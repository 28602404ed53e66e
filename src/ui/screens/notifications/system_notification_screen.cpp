/*
 * Shows the notification history page by page, and a chosen notification on a page of its own.
 * Every load, whether first, refresh, retry or page change, goes through loadNotifications, which
 * puts the answer or the failure into the screen's fields. _rebuild then derives the visible state
 * from those fields alone, so code that changes them has to call it afterwards. Opening an unread
 * card marks it read on the server, in the held page and in the popup's pending ones before the
 * detail page is pushed. The static text helpers have no state and also serve the list model and
 * the detail page.
 */
#include "screens/notifications/system_notification_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "models/api_response.h"
#include "styling/component_styles.h"

#include "screens/notifications/system_notification_list_model.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "notifications/system_notification_service.h"
#include "styling/material_icons.h"
#include "utils/dates/china_time.h"
#include "utils/failure.h"
#include "utils/text/code_point_text.h"
#include "utils/text/layout_text.h"
#include "views/notifications/notification_links.h"
#include "views/notifications/notification_markdown_content.h"
#include "views/notifications/system_notification_look.h"
#include "views/notifications/system_notification_navigation.h"
#include "views/notifications/system_notification_popup.h"
#include "widgets/busy_spinner.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"
#include "widgets/plain_label.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kLightGrey(0x9E, 0x9E, 0x9E);
const QString kHistoryFailed = QStringLiteral("获取系统通知历史失败: ");

// These are the indexes of the pages in _body, so their order must stay that of the addWidget
// calls in the constructor.
enum NotificationBody { bodyLoading, bodyList, bodyEmpty, bodyFailed };

// The scroll area becomes the owner of `content`, which may therefore be created without a parent.
// The content follows the viewport's width, and as there is no horizontal bar it has to wrap to
// fit.
QScrollArea *scrollOver(QWidget *content, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// ---- time and text helpers ----

std::optional<QDateTime> SystemNotificationScreen::parseToUtc8(const QString &text) { return ChinaTime::parseToUtc8(text); }

// Text that can't be parsed is returned unchanged, so the card still shows what the server sent.
QString SystemNotificationScreen::formatTime(const QString &text, std::chrono::system_clock::time_point now) {
    const auto instant = ChinaTime::parseInstant(text);
    if (!instant)
        return text;
    const qint64 nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The divisions drop the remainder: 3599 seconds are 59 minutes, and 90000 seconds are 25
    // hours, which shows as 1 day. A time ahead of the clock gives a negative number and falls
    // under "刚刚".
    const qint64 seconds = (nowMs - instant->toMSecsSinceEpoch()) / 1000;
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return QStringLiteral("刚刚");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分钟前");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("小时前");
    const qint64 days = hours / 24;
    if (days < 30)
        return QString::number(days) + QStringLiteral("天前");
    // From 30 days on the date itself is shown, taken in UTC+8 so that it doesn't depend on the
    // time zone of the machine.
    const QDate date = ChinaTime::toUtc8(*instant).date();
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Gives for example "2024-03-05 09:07" in UTC+8, with month and day padded to two digits; text
// that can't be parsed comes back unchanged.
QString SystemNotificationScreen::formatFullTime(const QString &text) {
    const auto t = ChinaTime::parseToUtc8(text);
    if (!t)
        return text;
    const QDate d = t->date();
    return QStringLiteral("%1-%2-%3 %4")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t->time().toString(QStringLiteral("HH:mm")));
}

// Goes through the text once, copying what lies between the matches and dropping the matches,
// except that an image leaves its alt text in a marker and a link its text. "**Hi** [a](b)"
// becomes "Hi a". The multiline option lets ^ and $ match at each line, which the heading, quote,
// list, rule and table patterns rely on.
QString SystemNotificationScreen::stripMarkdown(const QString &text) {
    // The alternatives in the order they are tried at each position; each named group says
    // what replaces its match.
    static const QRegularExpression mdSyntax(
        QStringLiteral(R"((?<center>\[/?center\]))"
                       R"(|(?<image>!\[(?<alt>[^\]]*)\]\([^)]*\)))"
                       R"(|(?<link>\[(?<linkText>[^\]]*)\]\([^)]*\)))"
                       R"(|^#{1,6}[ \t]+)"
                       R"(|[*_]{1,3}(?=\S))"
                       R"(|(?<=\S)[*_]{1,3})"
                       R"(|^>[ \t]+)"
                       R"(|^[-*+][ \t]+)"
                       R"(|^\d+\.[ \t]+)"
                       R"(|`{1,3})"
                       R"(|^-{3,}$)"
                       R"(|^\|.*\|$)"
                       R"(|^[-:| ]+$)"),
        QRegularExpression::MultilineOption);
    // A rule or table row that is dropped leaves the line breaks around it: "a\n---\nb" becomes
    // "a\n\nb", and this joins it to "a\nb". Blank lines between paragraphs go the same way.
    static const QRegularExpression lineBreaks(QStringLiteral("\n{2,}"));
    QString out;
    qsizetype last = 0;
    auto it = mdSyntax.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        // A named group that took no part in the match starts at -1. Testing the start and not the
        // captured text keeps the marker for an image whose alt text is empty.
        if (m.capturedStart(QStringLiteral("image")) >= 0)
            out += QStringLiteral("[图片: ") + m.captured(QStringLiteral("alt")) + QLatin1Char(']');
        else if (m.capturedStart(QStringLiteral("link")) >= 0)
            out += m.captured(QStringLiteral("linkText"));
        last = m.capturedEnd();
    }
    // The rest after the last match, or the whole text if nothing matched.
    out += text.mid(last);
    out.replace(lineBreaks, QStringLiteral("\n"));
    return out.trimmed();
}

QString SystemNotificationScreen::preview(const QString &content) {
    // Read from as much of the text as its detail shows: a text of megabytes (or one whose links
    // never close, which the syntax pattern would scan to its end from every bracket) costs the
    // list no more than that; a text cut there goes on after its preview.
    const QString shown = codePointPrefix(content, NotificationMarkdownContent::maxShownChars);
    const QString stripped = stripMarkdown(shown);
    // The sizes differ only if `shown` was cut. Such a text gets the dots even when its stripped
    // part is within 100 code points, because more of it follows.
    if (shown.size() == content.size() && codePointCount(stripped) <= 100)
        return stripped;
    // Counted in code points, so the cut can't split a character that takes two UTF-16 units, such
    // as an emoji.
    return codePointPrefix(stripped, 100) + QStringLiteral("...");
}

// ---- the screen ----

SystemNotificationScreen::SystemNotificationScreen(Clock clock, QWidget *parent) : QWidget(parent), _clock(std::move(clock)) {
    setObjectName(QStringLiteral("systemNotificationScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new PageAppBar(QStringLiteral("系统通知"), this);
    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setAutoRaise(true);
    refresh->setIconSize(QSize(22, 22));
    refresh->setIcon(appBarIcon("refresh"));
    refresh->setToolTip(QStringLiteral("刷新"));
    // A refresh goes back to the first page, whichever page is on screen.
    connect(refresh, &QToolButton::clicked, this, [this] { loadNotifications(1); });
    bar->addTrailingWidget(refresh);
    _sortToggle = new QToolButton(bar);
    _sortToggle->setObjectName(QStringLiteral("sortToggle"));
    _sortToggle->setAutoRaise(true);
    _sortToggle->setIconSize(QSize(22, 22));
    // Sorting needs no request: it only reorders the page already held.
    connect(_sortToggle, &QToolButton::clicked, this, [this] {
        _sortByTime = !_sortByTime;
        _rebuild();
    });
    bar->addTrailingWidget(_sortToggle);
    layout->addWidget(bar);
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] { loadNotifications(1); });

    _failureBar = new LoadFailureBar(this);
    // Asks again for the page that failed, not the one still on screen: if page 3 fails while page
    // 2 is shown, retry loads 3.
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [this] { loadNotifications(_failedPage); });
    layout->addWidget(_failureBar);

    _body = new QStackedWidget(this);
    auto *loading = new QWidget(_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new BusySpinner(QColor(0x21, 0x96, 0xF3), 36, loading, 3);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _body->addWidget(loading);

    auto *listPage = new QWidget(_body);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(14, 8, 14, 8);
    listLayout->setSpacing(4);
    _totalLabel = plainLabel(QString(), QStringLiteral("color: #9E9E9E; font-size: 13px;"), listPage);
    _totalLabel->setObjectName(QStringLiteral("totalLabel"));
    _totalLabel->setAlignment(Qt::AlignRight);
    listLayout->addWidget(_totalLabel);
    _model = new SystemNotificationListModel(this);
    _view = new QListView(listPage);
    _view->setObjectName(QStringLiteral("notificationList"));
    _view->setModel(_model);
    _view->setItemDelegate(new SystemNotificationCardDelegate(_view));
    // The view measures one row and uses that size for the others, which holds because the
    // delegate's height doesn't depend on the notification.
    _view->setUniformItemSizes(true);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setMouseTracking(true);
    _view->setCursor(Qt::PointingHandCursor);
    _view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A press opens the card; so does Enter on the focused one.
    connect(_view, &QListView::clicked, this, [this](const QModelIndex &index) { openDetail(_shown.value(index.row())); });
    // With a style that activates on a single click, one click would emit both clicked and
    // activated and push the detail page twice, so the second connection is made only for other
    // styles.
    if (!_view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, _view))
        connect(_view, &QListView::activated, this, [this](const QModelIndex &index) { openDetail(_shown.value(index.row())); });
    listLayout->addWidget(_view, 1);
    _pageRowHost = new QVBoxLayout();
    listLayout->addLayout(_pageRowHost);
    _body->addWidget(listPage);

    auto *empty = new QWidget(_body);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    auto *bell = new QLabel(empty);
    bell->setPixmap(MaterialIcons::icon("notifications_none", kLightGrey, 80).pixmap(80, 80));
    emptyLayout->addWidget(bell, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(plainLabel(QStringLiteral("暂无通知"), QStringLiteral("color: #9E9E9E; font-size: 16px;"), empty), 0,
                           Qt::AlignHCenter);
    emptyLayout->addStretch();
    _body->addWidget(empty);
    _failed = new LoadStateView(_body);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    connect(_failed, &LoadStateView::retryRequested, this, [this] { loadNotifications(_failedPage); });
    _body->addWidget(_failed);
    layout->addWidget(_body, 1);
    layout->addWidget(new FooterWidget(this));

    _rebuild();
    // The task isn't awaited. The coroutine starts at once, so the loading body is already chosen
    // when it first suspends.
    loadNotifications(1);
}

// Loads `page`, counted from 1, and replaces the held page only if the whole answer could be read.
// On failure the held page stays and the message and page number are kept for the retry.
QCoro::Task<> SystemNotificationScreen::loadNotifications(int page) {
    const PageGuard self(this);
    // Each load takes a number, and only the latest may change the screen. If a refresh starts
    // while a page is loading, the page's answer is dropped when it arrives, even if it arrives
    // last.
    const quint64 load = _loads.start();
    _isLoading = true;
    _rebuild();
    std::optional<Json> data;
    std::optional<QString> failure;
    try {
        data = co_await SystemNotificationService::instance().readNotificationHistory(page);
    } catch (const std::exception &e) {
        // Only the local variable is set here: the screen may have been destroyed during the wait,
        // which isn't checked until below.
        failure = failureMessage(e);
    }
    // The guard has to be tested first, as _loads is itself a member of the screen.
    if (!self || !_loads.isCurrent(load))
        co_return;
    // Cleared only after the check, so an outdated load can't take away the spinner of the one
    // that replaced it.
    _isLoading = false;
    if (data) {
        try {
            // A page without its list is a malformed answer, never "no notifications".
            const QList<SystemNotification> list = readServerData([&] {
                QList<SystemNotification> read;
                for (const Json &item : JsonUtils::reqList(*data, {"notifications"}))
                    read.append(SystemNotification::fromJson(item));
                return read;
            });
            // Missing numbers have defaults: a total of 0 hides the total label, and a single page
            // leaves out the page row.
            const int total = JsonUtils::optInt32(*data, {"total"}).value_or(0);
            const int current = JsonUtils::optInt32(*data, {"page"}).value_or(1);
            const int pages = JsonUtils::optInt32(*data, {"total_pages"}).value_or(1);
            // The fields are set only after everything has been read, so an exception above can't
            // leave a new list beside old page numbers.
            _notifications = list;
            _total = total;
            _currentPage = current;
            _totalPages = pages;
        } catch (const std::exception &e) {
            // As a page that did not come: the previous one stays.
            failure = failureMessage(e);
        }
    }
    if (failure) {
        qInfo().noquote() << kHistoryFailed + *failure;
        _failure = kHistoryFailed + *failure;
        _failedPage = page;
    } else {
        // Without this the message of an earlier failure would stay above the page that has now
        // loaded.
        _failure.reset();
    }
    _rebuild();
}

// Sorts a copy, so _notifications keeps the server's order and the toggle can return to it.
// Greater display times come first, and the stable sort leaves equal ones in the server's order.
QList<SystemNotification> SystemNotificationScreen::_sortedNotifications() const {
    QList<SystemNotification> sorted = _notifications;
    if (_sortByTime)
        std::stable_sort(sorted.begin(), sorted.end(), [](const SystemNotification &a, const SystemNotification &b) {
            return a.displayTime() > b.displayTime();
        });
    return sorted;
}

void SystemNotificationScreen::_updateSortToggle() {
    _sortToggle->setIcon(_sortByTime ? appBarIcon("access_time_filled") : appBarIcon("sort"));
    _sortToggle->setToolTip(_sortByTime ? QStringLiteral("当前: 按时间排序") : QStringLiteral("当前: 默认排序"));
}

// Chooses one of the four bodies, and the order of the tests matters. Loading comes before
// everything else; then an empty page with a failure shows the error, an empty page without one
// the empty state, and any held page the list. A failure with a page held therefore appears in the
// bar above the list and not in place of it.
void SystemNotificationScreen::_rebuild() {
    _updateSortToggle();
    // A page that did not come is never shown as no notification: with a page on screen, that
    // page stays under the line that says why.
    _failureBar->showFailureOrHide(!_isLoading && !_notifications.isEmpty() ? _failure : std::nullopt);
    if (_isLoading) {
        _body->setCurrentIndex(bodyLoading);
        return;
    }
    if (_notifications.isEmpty() && _failure) {
        _failed->showError(*_failure);
        _body->setCurrentIndex(bodyFailed);
        return;
    }
    if (_notifications.isEmpty()) {
        _body->setCurrentIndex(bodyEmpty);
        return;
    }
    _totalLabel->setVisible(_total > 0);
    _totalLabel->setText(QStringLiteral("共 %1 条").arg(_total));
    // _shown and the model's rows must be set together and in the same order, because a clicked
    // row is looked up in _shown by its number.
    _shown = _sortedNotifications();
    QStringList times;
    for (const SystemNotification &n : _shown)
        times << formatTime(n.displayTime(), _clock());
    _model->setNotifications(_shown, times);
    // takeAt hands over the layout item but not its widget, so both are disposed of here. The
    // widget is hidden at once, as it would otherwise stay visible under its parent, and deleted
    // later in case one of its buttons is still handling a click.
    while (QLayoutItem *item = _pageRowHost->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The row is built anew each time, which brings its label and the enabled state of its arrows
    // up to date.
    if (_totalPages > 1)
        _pageRowHost->addWidget(_pageRow());
    _body->setCurrentIndex(bodyList);
}

QWidget *SystemNotificationScreen::_pageRow() {
    auto *row = new QWidget(_body);
    row->setObjectName(QStringLiteral("pageRow"));
    auto *layout = new QHBoxLayout(row);
    layout->addStretch();
    const auto arrow = [row](const char *name, const QIcon &icon, const QString &tip) {
        auto *b = new QToolButton(row);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(icon);
        b->setIconSize(QSize(22, 22));
        b->setAutoRaise(true);
        b->setToolTip(tip);
        return b;
    };
    QToolButton *previous = arrow("previousPage", MaterialIcons::icon("chevron_left", kGrey, 22), QStringLiteral("上一页"));
    // The arrows are disabled at either end, which keeps requests between 1 and _totalPages: on
    // page 3 of 3 only the previous one works.
    previous->setEnabled(_currentPage > 1);
    connect(previous, &QToolButton::clicked, this, [this] { loadNotifications(_currentPage - 1); });
    QToolButton *next = arrow("nextPage", MaterialIcons::icon("chevron_right", kGrey, 22), QStringLiteral("下一页"));
    next->setEnabled(_currentPage < _totalPages);
    connect(next, &QToolButton::clicked, this, [this] { loadNotifications(_currentPage + 1); });
    QLabel *label = plainLabel(QStringLiteral("%1 / %2").arg(_currentPage).arg(_totalPages), QStringLiteral("font-size: 14px;"), row);
    label->setObjectName(QStringLiteral("pageLabel"));
    layout->addWidget(previous);
    layout->addWidget(label);
    layout->addWidget(next);
    layout->addStretch();
    return row;
}

// `notification` must not refer to an item of _shown or _notifications: marking it read replaces
// those items, and it is used again afterwards for the detail page. The click handlers pass the
// copy that value() returns.
void SystemNotificationScreen::openDetail(const SystemNotification &notification) {
    if (!notification.isRead) {
        SystemNotificationService::instance().markAsRead(notification.id); // not waited for; never throws
        // The card changes at once without waiting for the server's answer or loading the page
        // again.
        _markNotificationReadLocally(notification.id);
        SystemNotificationPopup::removePendingNotification(notification.id);
    }
    // Without a navigator no page opens, but the notification has been marked read all the same.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new _NotificationDetailPage(notification));
}

// Changes the held page in place and rebuilds only if an unread item had this id, as a rebuild
// resets the list model.
void SystemNotificationScreen::_markNotificationReadLocally(qint64 id) {
    bool changed = false;
    for (SystemNotification &n : _notifications)
        if (n.id == id && !n.isRead) {
            n = n.asRead();
            changed = true;
        }
    if (changed)
        _rebuild();
}

// ---- the detail page ----

_NotificationDetailPage::_NotificationDetailPage(const SystemNotification &notification, QWidget *parent)
    : QWidget(parent), _notification(notification) {
    using namespace SystemNotificationLook;
    setObjectName(QStringLiteral("notificationDetailPage"));
    const QColor colour = notification.category.colour();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PageAppBar(QStringLiteral("通知详情"), this));

    // Has no parent yet; scrollOver hands it to the scroll area at the end.
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("detailContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);

    auto *header = new QWidget(content);
    header->setObjectName(QStringLiteral("detailHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the tint on the header itself; a rule without one would also apply to
    // the labels and chips inside it.
    header->setStyleSheet(QStringLiteral("#detailHeader { background: %1; }").arg(rgba(faded(colour, 0.06))));
    auto *head = new QVBoxLayout(header);
    head->setContentsMargins(20, 20, 20, 20);
    head->setSpacing(10);
    head->addWidget(categoryRow(notification, 20, 12, 0.15, true, header));
    // The title is bounded before it reaches the label, because a wrapping label has to lay out
    // all the text it is given.
    QLabel *title = plainLabel(LayoutText::bounded(notification.title, NotificationMarkdownContent::maxTitleChars), QStringLiteral("font-size: 20px; font-weight: bold; color: #212121;"), header);
    title->setObjectName(QStringLiteral("detailTitle"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    head->addWidget(title);
    QLabel *time = plainLabel(SystemNotificationScreen::formatFullTime(notification.displayTime()),
                              QStringLiteral("font-size: 13px; color: #757575;"), header);
    time->setObjectName(QStringLiteral("detailTime"));
    time->setAlignment(Qt::AlignHCenter);
    head->addWidget(time);
    if (!notification.tags.isEmpty())
        head->addWidget(tagChips(notification.tags, 11, true, header));
    column->addWidget(header);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("detailCard"));
    card->setStyleSheet(QStringLiteral("#detailCard { background: white; border-radius: 12px; }"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    // The content brings its own margin of 20, which is why the card's layout has none.
    cardLayout->addWidget(new NotificationMarkdownContent(notification.content, 15, 1.7, QMargins(20, 20, 20, 20), card));
    auto *cardRow = new QHBoxLayout();
    cardRow->setContentsMargins(16, 0, 16, 0);
    cardRow->addWidget(card);
    column->addLayout(cardRow);

    if (notification.hasAction()) {
        // Only the icon depends on this: an arrow for moving within the app, the open_in_new icon
        // for any other action.
        const bool navigate = notification.actionType.value == NotificationActionType::navigate;
        auto *action = new QPushButton(notification.actionCaption(), content);
        action->setObjectName(QStringLiteral("detailActionButton"));
        action->setIcon(navigate ? MaterialIcons::icon("arrow_forward", Qt::white, 18) : MaterialIcons::icon("open_in_new", Qt::white, 18));
        action->setStyleSheet(ComponentStyles::filledButtonSheet(colour, QStringLiteral("border-radius: 8px; min-height: 44px; font-size: 15px;")));
        connect(action, &QPushButton::clicked, this, &_NotificationDetailPage::_runAction);
        auto *actionRow = new QHBoxLayout();
        actionRow->setContentsMargins(16, 0, 16, 0);
        actionRow->addWidget(action);
        column->addLayout(actionRow);
    }
    // Takes up the spare height, so a short notification stays at the top.
    column->addStretch();
    layout->addWidget(scrollOver(content, this), 1);
    layout->addWidget(new FooterWidget(this));
}

// Reads the stored notification, as the click comes long after the constructor's argument may be
// gone. A missing value is passed on as an empty string, and every action type other than a link
// is treated as navigation within the app.
void _NotificationDetailPage::_runAction() {
    const QString value = _notification.actionValue.value_or(QString());
    if (_notification.actionType.value == NotificationActionType::link)
        NotificationLinks::open(value);
    else
        SystemNotificationNavigation::navigate(this, value); // the result is not waited for
}
