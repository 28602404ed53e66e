#pragma once

#include <QProxyStyle>

// The application's style over Fusion: a button reached by the keyboard shows one focus mark,
// a 2 px ring of the style's accent along its edge, where Fusion draws a faint tinted frame. On
// a title bar the ring takes the bar's icon colour (an accent ring would vanish into material's
// green bar). A control whose style sheet draws its own focus (a ":focus" rule of its own, or
// `outline: none`) keeps it.
class FocusRingStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit FocusRingStyle(QStyle *base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
