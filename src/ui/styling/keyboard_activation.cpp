#include "styling/keyboard_activation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

namespace {

bool takesEnter(QAbstractButton *button) {
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return false;
    // A dialog's push buttons press themselves on Enter already (auto-default), or leave Enter
    // to the dialog's default button.
    if (auto *push = qobject_cast<QPushButton *>(button))
        return !push->autoDefault() && !push->isDefault();
    return true;
}

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Polish) {
            // A page's scrolling area is no Tab stop of its own, which it has nothing to show
            // for: Tab goes through its controls, and the area scrolls to the focused one.
            if (auto *area = qobject_cast<QScrollArea *>(watched); area && area->focusPolicy() != Qt::NoFocus)
                area->setFocusPolicy(Qt::NoFocus);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // The key goes up the parents when the focused widget leaves it: only the focused
        // button itself is pressed.
        if (!button || button != QApplication::focusWidget() || !button->isEnabled() || !takesEnter(button))
            return false;
        button->click();
        return true;
    }
};

} // namespace

namespace KeyboardActivation {

void install() {
    static EnterPresses *filter = nullptr;
    if (filter)
        return;
    filter = new EnterPresses(qApp);
    qApp->installEventFilter(filter);
}

} // namespace KeyboardActivation
