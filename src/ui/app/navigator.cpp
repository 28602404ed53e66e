#include "app/navigator.h"

#include "app/page_guard.h"
#include "widgets/page_app_bar.h"

#include <QApplication>
#include <QDialog>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

#include <QCoroSignal>

// The pending result of a page pushed for one. It settles exactly once, so the waiting
// coroutine is resumed exactly once.
class PendingPageResult : public QObject {
    Q_OBJECT
public:
    void settle(std::optional<QVariant> value) {
        if (done)
            return;
        done = true;
        result = std::move(value);
        emit settled();
    }

    bool done = false;
    std::optional<QVariant> result;

signals:
    void settled();
};

Navigator::Navigator(QStackedWidget *stack, RouteTable routes)
    : QObject(stack), _stack(stack), _routes(std::move(routes)) {
    setObjectName(QStringLiteral("navigator"));
    // Escape and Alt+Left go back as the page's back arrow does. A dialog over the window keeps
    // its keys (an open OverlayDialog already claims them); the check below covers the rest.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, stack);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &Navigator::_goBackByKey);
    }
}

Navigator::~Navigator() {
    const auto waiters = _waiters;
    _waiters.clear();
    for (const auto &waiter : waiters)
        waiter->settle(std::nullopt);
}

Navigator *Navigator::of(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QStackedWidget *>(w)) {
            if (auto *n = w->findChild<Navigator *>(QString(), Qt::FindDirectChildrenOnly))
                return n;
        }
    }
    return widget ? widget->window()->findChild<Navigator *>() : nullptr;
}

bool Navigator::pushNamed(const QString &name, const QVariant &arguments) {
    QWidget *page = _routes.build(name, arguments);
    if (!page)
        return false;
    push(page);
    return true;
}

bool Navigator::replaceNamed(const QString &name, const QVariant &arguments) {
    QWidget *page = _routes.build(name, arguments);
    if (!page)
        return false;
    replace(page);
    return true;
}

bool Navigator::pushNamedAndRemoveAll(const QString &name, const QVariant &arguments) {
    QWidget *page = _routes.build(name, arguments);
    if (!page)
        return false;
    pushAndRemoveAll(page);
    return true;
}

QCoro::Task<std::optional<QVariant>> Navigator::pushNamedForResult(QString name, QVariant arguments) {
    QWidget *page = _routes.build(name, arguments);
    if (!page)
        co_return std::nullopt;
    co_return co_await pushForResult(page);
}

void Navigator::push(QWidget *page) {
    _show(page);
    emit pagesChanged();
}

void Navigator::replace(QWidget *page) {
    QWidget *old = top();
    _show(page);
    if (old)
        _remove(old, std::nullopt);
    emit pagesChanged();
}

void Navigator::pushAndRemoveAll(QWidget *page) {
    const QList<QWidget *> old = _pages;
    _show(page);
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        _remove(*it, std::nullopt);
    emit pagesChanged();
}

QCoro::Task<std::optional<QVariant>> Navigator::pushForResult(QWidget *page) {
    auto waiter = std::make_shared<PendingPageResult>();
    _waiters.insert(page, waiter);
    push(page);
    return _waitFor(waiter);
}

QCoro::Task<std::optional<QVariant>> Navigator::_waitFor(std::shared_ptr<PendingPageResult> waiter) {
    if (!waiter->done)
        co_await qCoro(waiter.get(), &PendingPageResult::settled);
    co_return waiter->result;
}

bool Navigator::pop(std::optional<QVariant> result) {
    if (!canPop())
        return false;
    _remove(top(), std::move(result));
    emit pagesChanged();
    return true;
}

QToolButton *Navigator::_backButtonOfTop() const {
    QWidget *page = top();
    if (!page)
        return nullptr;
    const QList<PageAppBar *> bars = page->findChildren<PageAppBar *>();
    for (PageAppBar *bar : bars) {
        QToolButton *back = bar->backButton();
        if (back->isVisibleTo(page) && back->isEnabled())
            return back;
    }
    return nullptr;
}

void Navigator::_goBackByKey() {
    QWidget *window = _stack->window();
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog && dialog->isVisible() && dialog->parentWidget() && dialog->parentWidget()->window() == window)
            return;
    }
    // Only a page with a back arrow has a way back; the arrow's own click does the rest.
    if (QToolButton *back = _backButtonOfTop())
        back->click();
}

void Navigator::_show(QWidget *page) {
    _pages.append(page);
    _stack->addWidget(page);
    _showTop();
}

void Navigator::_remove(QWidget *page, std::optional<QVariant> result) {
    _pages.removeOne(page);
    PageGuard::markClosed(page);
    _stack->removeWidget(page);
    page->hide();
    page->deleteLater();
    _showTop();
    if (const auto waiter = _waiters.take(page))
        waiter->settle(std::move(result));
    emit pageRemoved(page);
}

void Navigator::_showTop() {
    if (QWidget *t = top())
        _stack->setCurrentWidget(t);
}

#include "navigator.moc"
