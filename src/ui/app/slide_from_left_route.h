#pragma once

#include <chrono>

class QWidget;

// The slide the shell uses when it leaves a screen for one "behind" it (back to the workbench,
// back to the sign-in screen after signing out).
inline constexpr std::chrono::milliseconds slideFromLeftDuration{280};

// Makes `page` slide in from the left when the navigator first shows it: its horizontal offset
// runs from minus its full width to zero on an ease-in-out curve, with no fade. Returns the page,
// to be handed to `Navigator::replace` or `Navigator::pushAndRemoveAll`. The animation is a
// child of the page named "slideFromLeft".
QWidget *buildSlideFromLeftRoute(QWidget *page, std::chrono::milliseconds duration = slideFromLeftDuration);
