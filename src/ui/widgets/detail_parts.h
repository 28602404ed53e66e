#pragma once

// Small building blocks of the record detail dialog and the audit-entry dialogs, whose colours
// follow the record kind or the operation: plain-text labels, tinted boxes, icons, and the
// look of each operation.

#include "models/audit_log.h"
#include "widgets/material_colors.h"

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

// A frameless scroll area that scrolls only up and down, for a dialog's body.
QScrollArea *scrollArea(QWidget *parent, const char *objectName);
// The "关闭" button ("closeButton") of `dialog`, in `parent`.
QPushButton *closeTextButton(QDialog *dialog, QWidget *parent);

// How an operation shows: its word ("创建"), its colour and its icon.
struct OperationLook {
    QString word;
    MaterialSwatch colour;
    QIcon (*icon)(const QColor &, int);
};
OperationLook operationLook(OperationType type);

} // namespace DetailParts
