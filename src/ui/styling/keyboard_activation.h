#pragma once

// Enter presses the focused button, as it does Qt's buttons in a dialog: without it the tool
// buttons ("+", the filter, the app bar's icons) and the custom switches took Space alone, and a
// push button outside a dialog ignored Enter. Check boxes and radio buttons keep Space, and a
// dialog's own buttons keep Qt's handling (the default button).
//
// Scrolling areas (QScrollArea) are no Tab stops: a stop that shows nothing when focused (the
// empty lists' and dashboards' areas were one) only loses the keyboard user; Tab reaches the
// controls inside, and the area scrolls to the focused one.

namespace KeyboardActivation {

// Installs the handling for the whole application. Idempotent.
void install();

} // namespace KeyboardActivation
