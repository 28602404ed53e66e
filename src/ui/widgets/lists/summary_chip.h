#pragma once

// The small summary chip of the statements' day groups: a rounded chip tinted with its colour
// (10% background, 30% border) holding the label, a blank, "+" unless the amount is negative,
// "¥" and the amount's magnitude with two decimals, in semi-bold type of the colour. A
// negative amount is thus written without any sign. Painted, never a widget, so a list of days
// draws its chips from a delegate.

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace SummaryChip {

struct Chip {
    QString label;
    QColor colour;
    double amount = 0;
};

// "销售 +¥100.00", "收款 ¥100.00".
QString text(const QString &label, double amount);
// The chip's size in `font` (its type is made semi-bold and small here).
QSize size(const QFont &font, const QString &label, double amount);
// Paints the chip with its top left at `topLeft`; returns the rectangle it took.
QRect paint(QPainter *painter, const QPoint &topLeft, const QFont &font, const Chip &chip);

// Lays chips out left to right from `topLeft`, wrapping at `width`; the rectangles they take.
QList<QRect> layout(const QFont &font, const QList<Chip> &chips, const QPoint &topLeft, int width);
// The height those chips take when wrapped at `width` (0 for none).
int height(const QFont &font, const QList<Chip> &chips, int width);

} // namespace SummaryChip
