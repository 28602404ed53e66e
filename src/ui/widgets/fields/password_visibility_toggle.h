#pragma once

class QLineEdit;
class QString;
class QToolButton;

// Hides the text of `field` and puts an eye button at its end that shows or hides it again:
// a crossed-out eye while the text is hidden, an open eye while it is shown. `*hidden` follows
// the state; the button (named `name`) takes the keyboard focus like any control.
QToolButton *addPasswordVisibilityToggle(QLineEdit *field, const QString &name, bool *hidden);
