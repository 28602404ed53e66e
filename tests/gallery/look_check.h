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
// - an open drop-down list over its dialog's title, or for a field out of sight;
// - a drop-down whose chosen text, a check box whose text, or a table heading whose text is cut
//   by its box (look_check_texts.h);
// - a text that stands out less than 2:1 from what it is drawn on (not under a dimming);
// - widgets placed by hand in a parent without a layout that are drawn over one another;
// - an icon of a page's title bar not in the colour the style gives its bar's icons;
// - English of the program's own ("Loading..."), in a text, a button, a field's hint or a row a
//   list's delegate paints (read through the list's model);
// - any other control reached by Tab (a tappable row) that shows no sign of the focus.
// Each fault is one line: where, what, and the text concerned. A rule added here can be left out
// by its name (LookCheckParts::setRuleOff), so that a test proves the fault it is for is found by
// that rule alone.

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
