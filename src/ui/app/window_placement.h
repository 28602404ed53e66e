#pragma once

// Where the application window goes on a screen: inside the screen's available area (without
// the task bar), at a size that fits it, so that no control of a page (a list's search field,
// its "+", the footer) ever lies off screen. All rectangles are the window's frame, title bar
// included; the frame margins turn them into the client area.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

namespace WindowPlacement {

// The size a window takes on its first start: that of a desktop bookkeeping window, on a
// smaller screen all of its available area.
inline constexpr QSize kPreferredClientSize{1200, 800};

// The frame of a first start: the preferred client size plus `frame`, shrunk to `available`,
// centred in it.
QRect firstStart(const QRect &available, const QMargins &frame);

// A remembered frame put back inside `available`: shrunk where it is larger, then moved (never
// shrunk) where it reaches over an edge. An empty remembered frame, or one whose client area is
// narrower or lower than `leastClient` (the window's minimum size), gives the first start.
QRect fitInside(const QRect &remembered, const QRect &available, const QMargins &frame, const QSize &leastClient = {});

// A frame as the preferences keep it ("x,y,width,height"), and back; an empty rectangle for a
// text that is not four whole numbers with a positive size, each within a widget's largest size.
QString toText(const QRect &frame);
QRect fromText(const QString &text);

// Frame margins as the preferences keep them ("left,top,right,bottom"), and back: the margins the
// window manager really drew, kept so that the next start places the window by them before the
// window manager has framed it. None for a text that is not four small whole numbers.
QString marginsToText(const QMargins &margins);
std::optional<QMargins> marginsFromText(const QString &text);

} // namespace WindowPlacement
