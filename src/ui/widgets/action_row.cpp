/*
 * Lays out an icon, a title, an optional subtitle and an arrow as one row that acts as a button.
 * The mouse and the keyboard lead to the same `clicked` signal. As a QFrame has no focus mark of
 * its own here, the row paints a ring while it has the focus and repaints whenever the focus comes
 * or goes.
 */
#include "widgets/action_row.h"

#include "styling/material_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ActionRow::ActionRow(const QIcon &icon, const QString &title, const QString &subtitle, QWidget *parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    // Takes the focus by Tab and by click; without it keyPressEvent would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(16);
    _icon = new QLabel(this);
    _icon->setPixmap(icon.pixmap(24, 24));
    _icon->setFixedSize(40, 40);
    _icon->setAlignment(Qt::AlignCenter);
    row->addWidget(_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("actionTitle"));
    _title->setStyleSheet(QStringLiteral("font-size: 16px;"));
    texts->addWidget(_title);
    _subtitle = new QLabel(subtitle, this);
    _subtitle->setObjectName(QStringLiteral("actionSubtitle"));
    _subtitle->setWordWrap(true);
    _subtitle->setStyleSheet(QStringLiteral("color: #757575; font-size: 13px;"));
    // A hidden label takes no room in the layout, so a row without a subtitle has its title
    // centred.
    _subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    _arrow = new QLabel(this);
    _arrow->setPixmap(MaterialIcons::icon("chevron_right", QColor(0x9E, 0x9E, 0x9E), 20).pixmap(20, 20));
    row->addWidget(_arrow);
}

void ActionRow::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the row does not count, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void ActionRow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit clicked();
        // Leaves the event accepted, so the key does not go on to a parent, such as a dialog that
        // would press its default button.
        return;
    }
    QFrame::keyPressEvent(event);
}

void ActionRow::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the whole stroke inside
    // the row instead of cutting off its outer half.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void ActionRow::focusInEvent(QFocusEvent *event) {
    QFrame::focusInEvent(event);
    update();
}

void ActionRow::focusOutEvent(QFocusEvent *event) {
    QFrame::focusOutEvent(event);
    update();
}
