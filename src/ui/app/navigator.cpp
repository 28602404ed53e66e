/*
 * Keeps the open pages in a list and in a QStackedWidget, adding and removing them in both
 * together. Pushing, replacing, clearing and popping all go through _show and _remove, and each
 * operation announces itself once with pagesChanged when its steps are done. A page pushed for a
 * result has a waiter filed under its pointer; whichever operation removes the page settles that
 * waiter, which lets the waiting coroutine go on. The back keys click the page's own arrow, so
 * they do whatever the arrow does.
 */
#include "app/navigator.h"

#include "app/page_guard.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

#include <QCoroSignal>

#include <functional>

// The pending result of a page pushed for one. It settles exactly once, so the waiting
// coroutine is resumed exactly once.
class PendingPageResult : public QObject {
    Q_OBJECT
public:
    // The flag and the result are stored before the signal goes out, because the coroutine it
    // wakes reads the result. A later call changes nothing.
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

namespace {

// Counts only visible dialogs whose parent lies in this window; a dialog without a parent does not
// hold the back keys.
bool dialogOpenOver(const QWidget *window) {
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (const QWidget *w : tops) {
        const auto *dialog = qobject_cast<const QDialog *>(w);
        if (dialog && dialog->isVisible() && dialog->parentWidget() && dialog->parentWidget()->window() == window)
            return true;
    }
    return false;
}

// Escape and Alt+Left on the window that holds the stack, going back when the top page has a
// back arrow. A key that reaches the window was taken by no control of the page (a dialog's
// keys stay in the dialog's own window), so a page's own use of those keys comes first.
class BackKeyFilter : public QObject {
public:
    BackKeyFilter(QStackedWidget *stack, std::function<bool()> canGoBack, std::function<void()> goBack)
        : QObject(stack), _stack(stack), _canGoBack(std::move(canGoBack)), _goBack(std::move(goBack)) {
        stack->installEventFilter(this);
        _watchWindow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A new parent can put the stack in another window, so the key watch has to move with it.
        if (watched == _stack && event->type() == QEvent::ParentChange)
            _watchWindow();
        if (watched == _window && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The keypad flag is masked out because an arrow key reported with it would fail the
            // exact comparison with Alt below.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            const bool back = (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
                              (key->key() == Qt::Key_Left && modifiers == Qt::AltModifier);
            if (back && _canGoBack()) {
                _goBack();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _watchWindow() {
        QWidget *window = _stack->window();
        if (window == _window)
            return;
        // While the stack is its own window, the filter on it must stay: it also delivers the
        // ParentChange events.
        if (_window && _window != _stack)
            _window->removeEventFilter(this);
        _window = window;
        if (window != _stack)
            window->installEventFilter(this);
    }

    QStackedWidget *_stack;
    QPointer<QWidget> _window;
    std::function<bool()> _canGoBack;
    std::function<void()> _goBack;
};

} // namespace

Navigator::Navigator(QStackedWidget *stack, RouteTable routes)
    : QObject(stack), _stack(stack), _routes(std::move(routes)) {
    setObjectName(QStringLiteral("navigator"));
    new BackKeyFilter(stack, [this] { return _backButtonOfTop() != nullptr && !dialogOpenOver(_stack->window()); },
                      [this] { _goBackByKey(); });
}

Navigator::~Navigator() {
    // Settling can run the code of a waiting coroutine, so the loop walks a copy and the member is
    // already empty. The copy's shared pointers also keep each waiter alive while it is settled.
    const auto waiters = _waiters;
    _waiters.clear();
    for (const auto &waiter : waiters)
        waiter->settle(std::nullopt);
}

Navigator *Navigator::of(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QStackedWidget *>(w)) {
            // The constructor makes a navigator a direct child of its stack, so a plain stack
            // inside a page is passed over and the climb reaches the nearest enclosing navigator.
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
    // The new page goes on top before the old one leaves, so the page beneath is not shown in
    // between.
    _show(page);
    if (old)
        _remove(old, std::nullopt);
    emit pagesChanged();
}

void Navigator::pushAndRemoveAll(QWidget *page) {
    // Copied before the new page joins the list, so that page is not among those removed. The
    // others go from the last opened to the first, while the new one stays in front.
    const QList<QWidget *> old = _pages;
    _show(page);
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        _remove(*it, std::nullopt);
    emit pagesChanged();
}

QCoro::Task<std::optional<QVariant>> Navigator::pushForResult(QWidget *page) {
    auto waiter = std::make_shared<PendingPageResult>();
    // Filed before the push, as a handler of pagesChanged might close the page at once; _remove
    // must then find the waiter to settle.
    _waiters.insert(page, waiter);
    push(page);
    return _waitFor(waiter);
}

QCoro::Task<std::optional<QVariant>> Navigator::_waitFor(std::shared_ptr<PendingPageResult> waiter) {
    // A page closed before this point has already sent its signal, and waiting for it now would
    // never end.
    if (!waiter->done)
        co_await qCoro(waiter.get(), &PendingPageResult::settled);
    co_return std::move(waiter->result); // the waiter is this coroutine's alone now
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
        // isVisibleTo leaves out whether the page itself is showing and asks only whether the
        // arrow is hidden within it. A hidden or disabled arrow thus turns the back keys off too.
        if (back->isVisibleTo(page) && back->isEnabled())
            return back;
    }
    return nullptr;
}

void Navigator::_goBackByKey() {
    // The arrow's own click does the rest.
    if (QToolButton *back = _backButtonOfTop())
        back->click();
}

void Navigator::_show(QWidget *page) {
    _pages.append(page);
    _stack->addWidget(page);
    _showTop();
}

void Navigator::_remove(QWidget *page, std::optional<QVariant> result) {
    // The page leaves the list first so that _showTop picks the one now on top. Deletion is
    // deferred because the call may come from a click on the page's own arrow, whose code still
    // has to return.
    _pages.removeOne(page);
    PageGuard::markClosed(page);
    _stack->removeWidget(page);
    page->hide();
    page->deleteLater();
    _showTop();
    // Settled only after the next page is in front, so the resumed coroutine finds the stack up to
    // date. A page pushed without a result has no entry, and take gives a null pointer.
    if (const auto waiter = _waiters.take(page))
        waiter->settle(std::move(result));
    emit pageRemoved(page);
}

void Navigator::_showTop() {
    // With no page left, the stack's current widget is not touched.
    if (QWidget *t = top())
        _stack->setCurrentWidget(t);
}

#include "navigator.moc"
