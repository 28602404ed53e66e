#include "styling/focus_ring_style.h"

#include "styling/app_bar_colours.h"
#include "styling/component_styles.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleOption>

namespace {

bool onTitleBar(const QWidget *w) {
    for (; w; w = w->parentWidget()) {
        if (w->inherits("PageAppBar") || w->property("role").toString() == QLatin1String("appBar"))
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

} // namespace

FocusRingStyle::FocusRingStyle(QStyle *base) : QProxyStyle(base) {}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const {
    // Lists and tables keep the style's mark of their current row: a ring round one row of
    // many says less than the row's own highlight.
    // A control whose own style sheet draws its focus (a darker edge) keeps that mark alone.
    if (element != PE_FrameFocusRect || !qobject_cast<const QAbstractButton *>(widget) ||
        widget->styleSheet().contains(QLatin1String(":focus"))) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QColor ring = onTitleBar(widget) ? appBarIconColour() : ComponentStyles::brand().accent;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ring, 2));
    painter->setBrush(Qt::NoBrush);
    // Along the control's edge, whatever inset the option's rectangle carries: a ring round the
    // whole control, as the fields and cards show theirs.
    const QRectF edge = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
    painter->setClipping(false);
    painter->drawRoundedRect(edge, 6, 6);
    painter->restore();
}
