#pragma once

// Small building blocks of the record detail dialog and the audit-entry dialogs, whose colours
// follow the record kind or the operation: plain-text labels, tinted boxes, icons, and the
// look of each operation.

#include "models/audit_log.h"
#include "styling/material_colors.h"
#include "styling/material_icon_glyph.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QDialog;
class QFrame;
class QPushButton;
class QScrollArea;
class QLabel;
class QWidget;

namespace DetailParts {

// `colour` at `opacity` (0..1), for tints.
QColor tint(const QColor &colour, double opacity = 0.1);
// A colour as a style sheet writes it, alpha included.
QString cssColour(const QColor &colour);
// Near-black text (black at 87 %).
QColor nearBlack();

// A label showing `text` as plain text (names and notes are never markup) in `colour`,
// `size` pixels, `weight` (-1: normal).
QLabel *textLabel(QWidget *parent, const QString &text, const QColor &colour, int size, int weight = -1,
                  const char *objectName = nullptr);
// A label holding `icon` at `size`.
QLabel *iconLabel(QWidget *parent, const QIcon &icon, int size);
// A frame filled with `fill`, a 1-wide `border` (none when invalid) and `radius`.
QFrame *box(QWidget *parent, const char *objectName, const QColor &fill, const QColor &border, int radius);
// A 1-high line in grey 200 between rows.
QFrame *divider(QWidget *parent);

// An information row ("name"): `label` in grey in a column `labelWidth` wide, so that the
// values line up, and `value` beside it (`valueWeight`, -1: normal) taking the rest of the
// width, wrapping and selectable. Its labels are "infoLabel" and "infoValue".
QWidget *infoRow(QWidget *parent, const char *name, const QString &label, const QString &value, int labelWidth,
                 int valueWeight = -1);

// A frameless scroll area that scrolls only up and down, for a dialog's body.
QScrollArea *scrollArea(QWidget *parent, const char *objectName);
// The "关闭" button ("closeButton") of `dialog`, in `parent`.
QPushButton *closeTextButton(QDialog *dialog, QWidget *parent);

// How an operation shows: its word ("创建"), its colour and its icon.
struct OperationLook {
    QString word;
    MaterialSwatch colour;
    MaterialIcons::Glyph icon;
};
OperationLook operationLook(OperationType type);

// How a cascade box of `kind` (its "operation" text) shows: its icon and colour, the box's
// very light fill and light border, and the dark shade of its icon and total.
struct CascadeLook {
    MaterialIcons::Glyph icon;
    MaterialSwatch colour;
    QColor fill, border, dark;
};
// The record history's sub-dialog draws the people, person and information icons outlined, the
// audit log's detail filled.
enum class CascadeIcons { filled, outlined };
CascadeLook cascadeLook(const QString &kind, CascadeIcons icons = CascadeIcons::filled);

// A cascade section ("cascadeSection", no margins): a title row with the kind's icon in its
// dark shade and `title` ("cascadeTitle") in bold, then the box ("cascadeBox") in the kind's
// fill and border, which the caller fills with the lines.
struct CascadeFrame {
    QWidget *section;
    QFrame *box;
};
CascadeFrame cascadeFrame(QWidget *parent, const QString &kind, const QString &title, const QColor &titleColour,
                          int iconSize, int titleSize, CascadeIcons icons = CascadeIcons::filled);

} // namespace DetailParts
