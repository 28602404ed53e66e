#pragma once

// What a user sees wrong on a shown window, found by walking its widgets:
// - a label, button or text view whose text does not fit its rectangle, unless the text is
//   elided with "…" and the full text is the widget's tool tip;
// - a text view without a scroll bar whose laid-out document is taller than the view;
// - a widget drawn outside its parent (content inside a scroll area's viewport excepted);
// - a drop-down list that is open and hides some of its entries although the screen has room;
// - a text of Qt's own in English (file dialog, standard buttons, context menus);
// - an open drop-down list whose chosen row's text has too little contrast on its background;
// - a drop-down list or menu that leaves the window it belongs to;
// - a text elided with "…" in a label that has room for the whole of it;
// - a button or list of the active window that takes the keyboard's focus without showing it
//   (each is given the focus in turn, and the focus is given back afterwards), or a button that
//   shows it only faintly (no ring or border that stands out 2:1 from what it covers);
// - an open drop-down list over its dialog's answers ("保存", "取消"), or one without an edge;
// - an application window larger than its screen's available area, or reaching off it;
// - a dialog's scrolling form that, as it opens, cuts a text, button or field at its lower edge;
// - a widget laid by hand over a page (a chip, a floating button) that covers a text, button or
//   field of the page.
// - a caption of a scrolling form shown without the top of its field;
// - an icon of a page's title bar with less than 3:1 contrast on the bar;
// - an open drop-down list over its dialog's title, or for a field out of sight.
// Each fault is one line: where, what, and the text concerned.

#include <QStringList>

class QWidget;

namespace LookCheck {

// The faults of `window` and of every visible widget under it.
QStringList faults(QWidget *window);
// The faults of every visible top-level window of the application (pop-ups and dialogs too).
QStringList faultsOfAllWindows();
// True when `text` is one of Qt's own English texts (mnemonic marks and shortcuts ignored).
bool isQtEnglish(const QString &text);

} // namespace LookCheck
