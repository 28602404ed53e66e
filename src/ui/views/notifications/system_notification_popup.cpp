#include "views/notifications/system_notification_popup.h"

#include "styling/component_styles.h"

#include "feedback/dialog_waiter.h"
#include "notifications/system_notification_service.h"
#include "services/auth_service.h"
#include "styling/material_icons.h"
#include "utils/text/layout_text.h"
#include "views/notifications/notification_links.h"
#include "views/notifications/notification_markdown_content.h"
#include "views/notifications/system_notification_look.h"
#include "views/notifications/system_notification_navigation.h"
#include "widgets/edge_scroll_area.h"

#include <QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
struct QueueState {
    QList<SystemNotification> pendingQueue;
    QSet<qint64> processingIds;
    bool isProcessing = false;
    QPointer<QWidget> queueContext;
    // The pass a dialog belongs to: a reset or an emptied queue ends the pass, and a dialog
    // of an ended pass closing later must not start a second one beside a newer pass.
    quint64 pass = 0;
};

QueueState &state() {
    static QueueState s;
    return s;
}

constexpr int kPad = 20;
} // namespace

void SystemNotificationPopup::showNotificationQueue(QWidget *context, const QList<SystemNotification> &notifications) {
    static const bool hooked = [] {
        AuthService::setPopupResetHook(&SystemNotificationPopup::reset);
        return true;
    }();
    Q_UNUSED(hooked);
    if (notifications.isEmpty())
        return;
    QueueState &s = state();
    QSet<qint64> queued;
    for (const SystemNotification &n : s.pendingQueue)
        queued.insert(n.id);
    s.pendingQueue.reserve(s.pendingQueue.size() + notifications.size());
    for (const SystemNotification &n : notifications)
        if (!queued.contains(n.id) && !s.processingIds.contains(n.id))
            s.pendingQueue.append(n);
    // Sorted as it changes, not at every pop-up: taking the first and removing one keep the order,
    // and thousands of unread notifications are sorted once.
    sortForPopup(s.pendingQueue);
    if (s.isProcessing)
        return;
    s.queueContext = context;
    _processQueue();
}

void SystemNotificationPopup::_endPass() {
    QueueState &s = state();
    s.isProcessing = false;
    s.queueContext = nullptr;
    ++s.pass;
}

void SystemNotificationPopup::_processQueue() {
    QueueState &s = state();
    if (s.pendingQueue.isEmpty()) {
        _endPass();
        s.processingIds.clear();
        return;
    }
    s.isProcessing = true;
    const SystemNotification next = s.pendingQueue.takeFirst();
    s.processingIds.insert(next.id);
    if (!s.queueContext) {
        // Not shown and not dismissed: a later fetch brings it back while it is unread.
        _endPass();
        s.processingIds.clear();
        return;
    }
    _showDialog(next, s.queueContext, s.pass);
}

QCoro::Task<> SystemNotificationPopup::_showDialog(SystemNotification notification, QPointer<QWidget> context, quint64 pass) {
    // Made in a turn of the event loop of its own and shown in the next: the queue's work, making
    // the pop-up and drawing it the first time (which lays its text out) are three pieces of
    // work, and the window answers between them.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QPointer<_NotificationDialog> dialog;
    if (context && pass == state().pass) {
        dialog = new _NotificationDialog(notification, context);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    QueueState &s = state();
    if (!dialog || !context || pass != s.pass) {
        // Never shown, so not dismissed: a later fetch brings it back while it is unread.
        delete dialog.data();
        s.processingIds.remove(notification.id);
        if (pass == s.pass)
            _processQueue();
        co_return;
    }
    dialog->showOverWindow();
    const int result = co_await DialogWaiter::finished(dialog);
    s.processingIds.remove(notification.id);
    SystemNotificationService::instance().dismissNotification(notification.id); // not waited for; never throws
    if (pass != s.pass)
        co_return;
    if (result == int(_NotificationDialogResult::navigateHandled)) {
        // The rest waits for the next fetch that brings unread notifications.
        _endPass();
        co_return;
    }
    _processQueue();
}

void SystemNotificationPopup::removePendingNotification(qint64 id) {
    QueueState &s = state();
    s.pendingQueue.removeIf([id](const SystemNotification &n) { return n.id == id; });
    s.processingIds.remove(id);
    if (s.pendingQueue.isEmpty() && s.processingIds.isEmpty() && s.isProcessing)
        _endPass();
}

void SystemNotificationPopup::reset() {
    QueueState &s = state();
    s.pendingQueue.clear();
    s.processingIds.clear();
    _endPass();
}

QList<SystemNotification> SystemNotificationPopup::pendingQueue() { return state().pendingQueue; }
QSet<qint64> SystemNotificationPopup::processingIds() { return state().processingIds; }
bool SystemNotificationPopup::isProcessing() { return state().isProcessing; }
QWidget *SystemNotificationPopup::queueContext() { return state().queueContext; }

_NotificationDialog::_NotificationDialog(const SystemNotification &notification, QWidget *context)
    : OverlayDialog(context, false), _notification(notification) {
    setObjectName(QStringLiteral("systemNotificationDialog"));
    setClosesOnEscape(true);
    const QColor colour = notification.category.colour();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("notificationHeader"));
    _header->setAttribute(Qt::WA_StyledBackground, true);
    _header->setStyleSheet(QStringLiteral("#notificationHeader { background: %1; border-top-left-radius: 16px; border-top-right-radius: 16px; }")
                               .arg(SystemNotificationLook::rgba(SystemNotificationLook::faded(colour, 0.08))));
    auto *header = new QVBoxLayout(_header);
    header->setContentsMargins(kPad, kPad, kPad, 16);
    header->setSpacing(10);
    header->addWidget(SystemNotificationLook::categoryRow(notification, 20, 12, 0.15, true, _header));
    auto *title = new QLabel(_header);
    title->setObjectName(QStringLiteral("notificationTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setText(LayoutText::bounded(notification.title, NotificationMarkdownContent::maxTitleChars));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #212121;"));
    header->addWidget(title);
    if (!notification.tags.isEmpty())
        header->addWidget(SystemNotificationLook::tagChips(notification.tags, 11, true, _header));
    layout->addWidget(_header);

    auto *scroll = new EdgeScrollArea(this);
    scroll->setObjectName(QStringLiteral("notificationBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette white = scroll->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    scroll->viewport()->setPalette(white);
    scroll->viewport()->setAutoFillBackground(true);
    auto *content = new NotificationMarkdownContent(notification.content, 15, 1.6, QMargins(kPad, 16, kPad, 8));
    // A long text comes in over a few turns, the dialog at its full height meanwhile: it takes
    // the height of all of it then.
    connect(content, &NotificationMarkdownContent::completed, this, [this] {
        if (isVisible())
            placeAgain();
    });
    // An image that ends changes its height: the dialog follows it, up to its full height.
    connect(content, &NotificationMarkdownContent::imageEnded, this, [this] {
        if (isVisible() && height() < maximumHeight())
            placeAgain();
    });
    _content = content;
    scroll->setWidget(_content);
    layout->addWidget(scroll, 1);

    _buttons = new QWidget(this);
    auto *buttons = new QVBoxLayout(_buttons);
    buttons->setContentsMargins(kPad, 8, kPad, kPad);
    buttons->setSpacing(10);
    const QString rounded = QStringLiteral("border-radius: 20px; min-height: 40px; font-size: 15px;");
    if (notification.hasAction()) {
        auto *action = new QPushButton(notification.actionCaption(), _buttons);
        action->setObjectName(QStringLiteral("notificationActionButton"));
        action->setStyleSheet(ComponentStyles::filledButtonSheet(colour, rounded));
        connect(action, &QPushButton::clicked, this, &_NotificationDialog::_handleAction);
        buttons->addWidget(action);
    }
    auto *ok = new QPushButton(QStringLiteral("知道了"), _buttons);
    ok->setObjectName(QStringLiteral("notificationDismissButton"));
    ok->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; %2 }").arg(colour.name(), rounded));
    connect(ok, &QPushButton::clicked, this, [this] { done(int(_NotificationDialogResult::dismissed)); });
    buttons->addWidget(ok);
    layout->addWidget(_buttons);
}

QSize _NotificationDialog::maximumSizeFor(const QSize &windowSize) const {
    const int width = windowSize.width() > 600 ? 480 : int(windowSize.width() * 0.9);
    return QSize(width, int(windowSize.height() * 0.75));
}

int _NotificationDialog::contentHeightFor(int width) const {
    // Only the body scrolls: the dialog asks for all of it, within its maximum height, and a long
    // text is measured only as far as that height.
    const auto height = [width](QWidget *w) {
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    // A text still coming in takes all the height the dialog may have, rather than have it grow
    // piece by piece: at each step the scroll bar would come and go, and every piece so far be
    // laid out again at the width it leaves.
    if (!_content->isComplete())
        return maximumHeight();
    const int around = height(_header) + height(_buttons);
    return around + _content->heightForWidthUpTo(width, maximumHeight() - around);
}

void _NotificationDialog::_handleAction() {
    // The queue's context when it holds one, else the window this dialog is over.
    QPointer<QWidget> context = SystemNotificationPopup::queueContext();
    if (!context)
        context = parentWidget();
    const SystemNotification n = _notification;
    const bool navigate = n.actionType.value == NotificationActionType::navigate;
    done(int(navigate ? _NotificationDialogResult::navigateHandled : _NotificationDialogResult::linkHandled));
    // After the queue has moved on.
    QTimer::singleShot(0, [n, context, navigate] {
        const QString value = n.actionValue.value_or(QString());
        if (!navigate)
            NotificationLinks::open(value);
        else if (context)
            SystemNotificationNavigation::navigate(context, value);
    });
}
