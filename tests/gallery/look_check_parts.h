#pragma once

// What the look check's rules share: how a widget and a text are named in a fault, the colour
// arithmetic of contrast, where a control draws, and the switch that leaves one rule out (a
// planted fault must be found by its own rule, not by a neighbour's).

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QImage;
class QLayout;
class QWidget;

namespace LookCheckParts {

// Pixels a measured text may exceed its room by before it counts as cut: rounding of
// fractional advances, nothing a user sees.
constexpr int kSlack = 1;

// The widget's window and its last links of parents ("QDialog#x/…/QFrame/QLabel#title").
QString where(const QWidget *w);
// A text as a fault quotes it: one line, at most 40 characters.
QString shown(QString text);
bool visibleOnScreen(const QWidget *w);
QString withoutMnemonic(QString text);

// WCAG's relative luminance and contrast ratio; `top` laid over `below` by its alpha.
double luminance(const QColor &c);
QColor over(const QColor &top, const QColor &below);
double contrast(const QColor &a, const QColor &b);
// The colour an icon draws with: the mean of its opaque pixels.
std::optional<QColor> inkOf(const QImage &image);

// Where a control draws: a label its text or picture, anything else its rectangle.
QRect drawnRect(const QWidget *w);
// What a reader takes as one thing: a text, a button, a field.
bool isReadControl(const QWidget *w);
bool layoutHolds(const QLayout *layout, const QWidget *w);

// Whether the rule `name` runs (all do unless a test leaves one out).
bool ruleOn(const char *name);
void setRuleOff(const QString &name, bool off);

} // namespace LookCheckParts
