#pragma once

// The look check's rules over texts that no label measures for itself: the chosen entry of a
// drop-down, the text of a check box, a table's headings, the colour of a text on what lies
// behind it, English of the program's own, and the texts a list's delegate paints from its model.
// Each rule can be left out by its name (LookCheckParts::setRuleOff), to prove that a planted
// fault is found by that rule and by no other.

#include <QStringList>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QHeaderView;
class QWidget;

namespace LookCheckTexts {

// "comboText": the chosen entry (or the placeholder) of a drop-down that does not fit its box.
void checkComboText(QComboBox *combo, QStringList &out);
// "checkText": a check box or radio button narrower than its mark and text.
void checkCheckText(QAbstractButton *button, QStringList &out);
// "headerText": a heading of a table whose section is too narrow for it.
void checkHeaderTexts(QHeaderView *header, QStringList &out);
// "contrast": a text of `window` (a label) standing out less than 2:1 from what it is drawn on.
void checkTextContrast(QWidget *window, QStringList &out);
// "barIconColour": an icon of a page's title bar not in the colour the style gives the bar's
// icons (white on material's green bar).
void checkBarIconColours(QWidget *bar, QStringList &out);
// "delegateText": English among the texts a list's rows in sight paint, read through its model.
void checkDelegateTexts(QAbstractItemView *view, QStringList &out);
// "programEnglish": an English text of the program's own (not Qt's, not a name or an address).
bool isProgramEnglish(const QString &text);

} // namespace LookCheckTexts
