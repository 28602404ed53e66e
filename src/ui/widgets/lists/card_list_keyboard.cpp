/*
 * Lets the keyboard do what the mouse does on a list of cards. An event filter on the list turns
 * keys into the delegate's signals: Enter clicks the current card, F2 and Delete press its "edit"
 * and "delete" buttons, and Menu or Shift+F10 opens a menu of all its buttons. Keys it does not
 * use go on to the list, so moving between cards stays the list's own work.
 */
#include "widgets/lists/card_list_keyboard.h"

#include "widgets/lists/card_buttons_delegate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPointer>

namespace {

// F10 counts here even without Shift, so on a list with no current card plain F10 also selects the
// first one.
bool isActionKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 || key == Qt::Key_Delete ||
           key == Qt::Key_Menu || key == Qt::Key_F10;
}

class CardKeys : public QObject {
public:
    // The list is the filter's parent and deletes it, so `_list` can be a plain pointer; the
    // delegate may go earlier, hence the `QPointer`.
    CardKeys(QListView *list, CardButtonsDelegate *delegate) : QObject(list), _list(list), _delegate(delegate) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != _list)
            return false;
        // Focus is not taken: the code falls through to return false, and the list handles the
        // event as usual.
        if (event->type() == QEvent::FocusIn)
            _ensureCurrent();
        if (event->type() != QEvent::KeyPress || !_delegate)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, which would fail the `NoModifier`
        // test below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const QModelIndex current = _list->currentIndex();
        // After a reload the list has no current card: the first key of an action shows where
        // the ring is, and acts on nothing unseen.
        if (!current.isValid() && isActionKey(key->key())) {
            _ensureCurrent();
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods != Qt::NoModifier || !current.isValid())
                return false;
            emit _delegate->cardClicked(current);
            return true;
        case Qt::Key_F2:
            // `pressButton` answers false for a missing or disabled button, and the key then goes
            // on to the list.
            return mods == Qt::NoModifier && _delegate->pressButton(current, QStringLiteral("edit"));
        case Qt::Key_Delete:
            return mods == Qt::NoModifier && _delegate->pressButton(current, QStringLiteral("delete"));
        case Qt::Key_Menu:
            return _showButtons(current);
        case Qt::Key_F10:
            return mods == Qt::ShiftModifier && _showButtons(current);
        default:
            return false;
        }
    }

private:
    // Tabbing into the list lands on a card, not on nothing.
    void _ensureCurrent() {
        // An existing current card is kept, so coming back to the list does not jump to the top.
        if (_list->currentIndex().isValid() || !_list->model() || _list->model()->rowCount(_list->rootIndex()) == 0)
            return;
        _list->setCurrentIndex(_list->model()->index(0, 0, _list->rootIndex()));
    }

    bool _showButtons(const QModelIndex &index) {
        if (!index.isValid())
            return false;
        const QList<CardButtonsDelegate::Button> buttons = _delegate->buttons(index);
        if (buttons.isEmpty())
            return false;
        auto *menu = new QMenu(_list);
        menu->setObjectName(QStringLiteral("cardButtonsMenu"));
        // `popup` returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Rows may change while the menu is open: the persistent index follows its card, and the
        // action does nothing if the card is gone.
        const QPersistentModelIndex row(index);
        for (const CardButtonsDelegate::Button &button : buttons) {
            QAction *action = menu->addAction(button.icon, button.toolTip);
            action->setObjectName(button.name);
            action->setEnabled(button.enabled);
            connect(action, &QAction::triggered, this, [this, row, name = button.name] {
                // `pressButton` looks at the row again, so a button disabled since the menu opened
                // tells nothing.
                if (row.isValid() && _delegate)
                    _delegate->pressButton(row, name);
            });
        }
        const QRect rect = _list->visualRect(index);
        // The menu opens at the middle of the card, mapped from the viewport because `visualRect`
        // uses its coordinates.
        menu->popup(_list->viewport()->mapToGlobal(QPoint(rect.center().x(), rect.top() + rect.height() / 2)));
        return true;
    }

    QListView *_list;
    QPointer<CardButtonsDelegate> _delegate;
};

} // namespace

void makeCardsKeyboardReachable(QListView *list, CardButtonsDelegate *delegate) {
    // Strong focus lets the list be reached by Tab as well as by a click.
    list->setFocusPolicy(Qt::StrongFocus);
    list->installEventFilter(new CardKeys(list, delegate));
}
