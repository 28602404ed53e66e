#pragma once

#include <QFrame>
#include <QMouseEvent>

#include <functional>

// A frame that acts as one button: a left click released inside it runs `onClick`. For the
// tappable boxes of the filter bars (a date range, a choice).
class ClickableFrame : public QFrame {
public:
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};
