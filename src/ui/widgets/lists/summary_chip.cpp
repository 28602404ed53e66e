/*
 * Measures, wraps and paints chips from one shared recipe. text() makes the string, size()
 * measures it in chipFont(), and paint() and layout() both take their rectangles from size().
 * height() runs layout() from the origin, so the height reserved for a group matches the drawn
 * chips as long as font and width are the same.
 */
#include "widgets/lists/summary_chip.h"

#include "utils/money_utils.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace SummaryChip {

namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 3;
constexpr int kGap = 6;

QFont chipFont(QFont font) {
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

QString text(const QString &label, double amount) {
    const QString sign = MoneyUtils::isNegative(amount) ? QString() : QStringLiteral("+");
    return label + u' ' + sign + QStringLiteral("¥") + MoneyUtils::formatMoneyValue(std::abs(amount));
}

QSize size(const QFont &font, const QString &label, double amount) {
    const QFontMetrics metrics(chipFont(font));
    // Text 60 wide in a font 16 high gives a chip of 76 by 22.
    return {metrics.horizontalAdvance(text(label, amount)) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

QRect paint(QPainter *painter, const QPoint &topLeft, const QFont &font, const Chip &chip) {
    const QRect rect(topLeft, size(font, chip.label, chip.amount));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = chip.colour;
    fill.setAlphaF(0.1);
    QColor border = chip.colour;
    border.setAlphaF(0.3);
    painter->setPen(QPen(border, 1));
    painter->setBrush(fill);
    // Half a pixel inward, the 1 pixel border stays inside the rectangle that is returned.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->setFont(chipFont(font));
    painter->setPen(chip.colour);
    painter->drawText(rect, Qt::AlignCenter, text(chip.label, chip.amount));
    painter->restore();
    return rect;
}

QList<QRect> layout(const QFont &font, const QList<Chip> &chips, const QPoint &topLeft, int width) {
    QList<QRect> rects;
    int x = topLeft.x();
    int y = topLeft.y();
    int lineHeight = 0;
    for (const Chip &chip : chips) {
        const QSize s = size(font, chip.label, chip.amount);
        // The first test keeps a chip wider than the line from wrapping off an empty line. At
        // width 200, chips 90 wide start at 0 and 96; a third would end at 282, so it wraps.
        if (x > topLeft.x() && x + s.width() > topLeft.x() + width) {
            x = topLeft.x();
            y += lineHeight + kGap / 2;
            lineHeight = 0;
        }
        rects.append(QRect(QPoint(x, y), s));
        x += s.width() + kGap;
        lineHeight = std::max(lineHeight, s.height());
    }
    return rects;
}

int height(const QFont &font, const QList<Chip> &chips, int width) {
    const QList<QRect> rects = layout(font, chips, QPoint(0, 0), width);
    // QRect::bottom() is the last row inside, hence the 1 added to get a height.
    int bottom = 0;
    for (const QRect &r : rects)
        bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

} // namespace SummaryChip
