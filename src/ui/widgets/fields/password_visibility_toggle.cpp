/*
 * Turns a line edit into a password field with an eye button over its end. One QAction holds the
 * icon, tooltip and trigger; the button mirrors it, so the handler updates only the action.
 * `*hidden` must be true on entry, since the field starts masked and the first press flips it to
 * false.
 */
#include "widgets/fields/password_visibility_toggle.h"

#include "styling/component_styles.h"
#include "styling/material_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

QToolButton *addPasswordVisibilityToggle(QLineEdit *field, const QString &name, bool *hidden) {
    field->setEchoMode(QLineEdit::Password);
    auto *toggle = new QAction(MaterialIcons::icon("visibility_off", ComponentStyles::brand().mutedText, 20), QString(), field);
    toggle->setObjectName(name);
    toggle->setToolTip(QStringLiteral("显示密码"));
    // A button of its own inside the field, not a field action: those take no keyboard focus.
    auto *button = new QToolButton(field);
    button->setObjectName(name);
    button->setDefaultAction(toggle);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(32, 32);
    button->setIconSize(QSize(20, 20));
    ComponentStyles::setRole(button, "fieldIconButton");
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 6, 0);
    row->addStretch(1);
    row->addWidget(button, 0, Qt::AlignVCenter);
    // The layout does not move the text, so 34 pixels (32 + 2) keep it clear of the button.
    field->setTextMargins(0, 0, button->width() + 2, 0);
    // `field` as context ends the connection with it; `hidden` must stay valid until then.
    QObject::connect(toggle, &QAction::triggered, field, [field, toggle, hidden] {
        *hidden = !*hidden;
        field->setEchoMode(*hidden ? QLineEdit::Password : QLineEdit::Normal);
        const QColor grey = ComponentStyles::brand().mutedText;
        toggle->setIcon(*hidden ? MaterialIcons::icon("visibility_off", grey, 20) : MaterialIcons::icon("visibility", grey, 20));
        toggle->setToolTip(*hidden ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    });
    return button;
}
