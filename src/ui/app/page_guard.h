#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

// Whether a page or dialog is still shown, for code that resumes after an awaited operation:
// false once the widget is gone, and already from the moment the navigator takes it off the
// page stack or the dialog is closed (the widget itself is deleted a little later).
//
//   const PageGuard self(this);
//   co_await ...;
//   if (!self) co_return;
class PageGuard {
public:
    explicit PageGuard(QWidget *widget) : _widget(widget) {}

    explicit operator bool() const { return _widget && !_widget->property(closedProperty).toBool(); }

    // Marks `widget` as no longer shown.
    static void markClosed(QWidget *widget) {
        if (widget)
            widget->setProperty(closedProperty, true);
    }

    static constexpr const char *closedProperty = "pageClosed";

private:
    QPointer<QWidget> _widget;
};
