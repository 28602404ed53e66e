#pragma once

// A list of painted cards used without a mouse. The list takes the keyboard's focus and keeps a
// current card, ringed while the list has the focus: the arrows, Home, End and the page keys move
// it; Enter opens it as a click on the card does; F2 presses its "edit" button and Delete its
// "delete" button where the card shows them; the menu key (or Shift+F10) lists every button of
// the card by its tooltip.

class CardButtonsDelegate;
class QListView;

void makeCardsKeyboardReachable(QListView *list, CardButtonsDelegate *delegate);
