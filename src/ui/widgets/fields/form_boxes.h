#pragma once

#include <QString>

class QColor;
class QFrame;
class QIcon;
class QLabel;
class QLayout;
#include <QSize>
class SearchableDropdownFormField;
class QWidget;

// The boxes the record dialogs show among their fields.

// A light orange box with a warning icon and a plain text (a product or party that is gone),
// hidden until a text is set with setWarningBoxText.
QFrame *makeWarningBox(QWidget *parent, const QString &objectName);
// Shows `text` in the box, or hides it for none.
void setWarningBoxText(QFrame *box, const QString &text);
QString warningBoxText(const QFrame *box);
// The note of a form opened again after another member's change refused its save: `refusal`
// (why nothing was saved; empty when not known) and, when `restored`, that the user's own
// entries are back and marked. Empty when there is neither.
QString reopenedFormNote(const QString &refusal, bool restored);

// A light blue box with an info icon and a hint ("正数表示进账，负数表示退款"); its label is named
// `objectName` + "Text".
QFrame *makeInfoBox(QWidget *parent, const QString &objectName, const QString &text);

// A drop-down arrow laid over the right end of `field` (a date field, a combo box); presses go
// through it to the field.
void addTrailingArrow(QWidget *field);
// The same arrow in `arrowColour` (grey when invalid), and `leading` (20 units) laid over the
// field's left end when it is not null; the field's "leadingIcon" state is then set, for a style
// that moves its text clear of the icon (a filled combo box's does).
void addFieldIcons(QWidget *field, const QIcon &leading, const QColor &arrowColour);
// Gives a picker the outlined, filled look of the other inputs.
void outlinePicker(SearchableDropdownFormField *field);
// A field's caption above it ("销售日期").
QLabel *makeFieldCaption(const QString &text, QWidget *parent);

// The height a scrolling form dialog needs for the whole of its form at `width`: its margins,
// the title, every field of `body` and the action row.
int scrollingFormHeight(const QLayout *outer, const QWidget *title, const QWidget *body, const QWidget *actions,
                        int width);
// The largest a form dialog grows in a window: 520 wide at most (90 % of a narrow window), the
// window's height less 48.
QSize formDialogMaximumSize(const QSize &windowSize);
