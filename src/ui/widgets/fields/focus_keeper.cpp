#include "widgets/fields/focus_keeper.h"

#include <QPointer>
#include <QWidget>

namespace {

// Where the focus was and where Qt moved it, kept on the control while it is off.
class LentFocus : public QObject {
public:
    LentFocus(QWidget *owner, QWidget *had, QWidget *movedTo) : QObject(owner), had(had), movedTo(movedTo) {
        setObjectName(QStringLiteral("lentFocus"));
    }
    QPointer<QWidget> had;
    QPointer<QWidget> movedTo;
};

LentFocus *lentFocusOf(QWidget *widget) {
    return widget->findChild<LentFocus *>(QStringLiteral("lentFocus"), Qt::FindDirectChildrenOnly);
}

} // namespace

void setEnabledKeepingFocus(QWidget *widget, bool enabled) {
    QWidget *window = widget->window();
    if (!enabled) {
        QWidget *focused = window->focusWidget();
        const bool holds = focused && (focused == widget || widget->isAncestorOf(focused));
        widget->setEnabled(false);
        if (!holds)
            return;
        QWidget *now = window->focusWidget();
        // Controls that go off one after another pass the focus along; only the control that
        // had it first takes it back.
        bool passedOn = false;
        const QList<LentFocus *> lent = window->findChildren<LentFocus *>(QStringLiteral("lentFocus"));
        for (LentFocus *l : lent) {
            if (l->movedTo == focused) {
                l->movedTo = now;
                passedOn = true;
            }
        }
        if (!passedOn && !lentFocusOf(widget))
            new LentFocus(widget, focused, now);
        return;
    }
    widget->setEnabled(true);
    LentFocus *lent = lentFocusOf(widget);
    if (!lent)
        return;
    const QPointer<QWidget> had = lent->had;
    QWidget *now = window->focusWidget();
    const bool untouched = !now || now == lent->movedTo;
    delete lent;
    if (had && untouched && had->isEnabled() && had->isVisibleTo(window))
        had->setFocus(Qt::OtherFocusReason);
}
