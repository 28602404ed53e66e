#pragma once

#include "app/route_table.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QCoroTask>

#include <memory>
#include <optional>

class PendingPageResult;
class QStackedWidget;
class QToolButton;
class QWidget;

// Navigation between the application's pages: a stack of pages over a QStackedWidget, of which
// the top one is shown. Pages are pushed by route name (a fresh screen from the route table on
// every push) or directly; a page taken off the stack is closed and deleted.
//
// The navigator is a child of its stack; a page finds it with `Navigator::of(this)`.
//
// Keyboard: Escape (when no dialog is open over the window) and Alt+Left press the back arrow
// of the top page's app bar; a page without one stays.
class Navigator : public QObject {
    Q_OBJECT
public:
    Navigator(QStackedWidget *stack, RouteTable routes);
    // Pages still waited for give their waiters no result.
    ~Navigator() override;

    // The navigator whose stack holds `widget` (or, for a dialog, of its window); nullptr when
    // there is none.
    static Navigator *of(const QWidget *widget);

    // Named routes. A name outside the table navigates nowhere and gives false.
    bool pushNamed(const QString &name, const QVariant &arguments = {});
    // Puts the screen of `name` in place of the top page.
    bool replaceNamed(const QString &name, const QVariant &arguments = {});
    // Pushes the screen of `name` and removes every page beneath it.
    bool pushNamedAndRemoveAll(const QString &name, const QVariant &arguments = {});
    // Pushes the screen of `name` and waits until it is taken off again: its result, or none
    // (also when the name is unknown).
    QCoro::Task<std::optional<QVariant>> pushNamedForResult(QString name, QVariant arguments = {});

    // The same with a page made by the caller; the navigator takes it over.
    void push(QWidget *page);
    void replace(QWidget *page);
    void pushAndRemoveAll(QWidget *page);
    QCoro::Task<std::optional<QVariant>> pushForResult(QWidget *page);

    // Takes the top page off and hands `result` to a `pushForResult` waiting for it. The last
    // page stays: false then.
    bool pop(std::optional<QVariant> result = std::nullopt);
    bool canPop() const { return _pages.size() > 1; }

    QWidget *top() const { return _pages.isEmpty() ? nullptr : _pages.last(); }
    int depth() const { return _pages.size(); }
    QList<QWidget *> pages() const { return _pages; }
    const RouteTable &routes() const { return _routes; }

signals:
    // After every change of the stack.
    void pagesChanged();
    // A page was taken off the stack (it is deleted later).
    void pageRemoved(QWidget *page);

private:
    void _show(QWidget *page);
    void _remove(QWidget *page, std::optional<QVariant> result);
    void _showTop();
    static QCoro::Task<std::optional<QVariant>> _waitFor(std::shared_ptr<PendingPageResult> waiter);
    QToolButton *_backButtonOfTop() const;
    void _goBackByKey();

    QStackedWidget *_stack;
    RouteTable _routes;
    QList<QWidget *> _pages;
    QHash<QWidget *, std::shared_ptr<PendingPageResult>> _waiters;
};
