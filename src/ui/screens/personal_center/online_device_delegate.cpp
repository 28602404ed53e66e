/*
 * Draws a device row by hand and tells the view how tall it is. sizeHint and paint use the same
 * constants and the same subtitle list, so a change to one measure has to suit both, or text runs
 * out of its row.
 */
#include "screens/personal_center/online_device_delegate.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"

#include <QIcon>
#include <QPainter>

namespace {
constexpr int kAvatar = 40;
constexpr int kDot = 10;
constexpr int kTitleHeight = 20;
constexpr int kLineHeight = 18;
} // namespace

OnlineDeviceDelegate::OnlineDeviceDelegate(const QColor &primary, QObject *parent)
    : QStyledItemDelegate(parent), _primary(primary) {}

QSize OnlineDeviceDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // Two lines need 16 + 20 + 36 = 72 pixels; one line needs 54, so the avatar's 56 wins.
    const int lines = int(index.data(SubtitleRole).toStringList().size());
    return QSize(option.rect.width(), qMax(kAvatar + 16, 16 + kTitleHeight + lines * kLineHeight));
}

void OnlineDeviceDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_HasFocus) {
        // The row the keyboard is on, ringed in the primary colour.
        p->setPen(QPen(_primary, 2));
        p->setBrush(Qt::NoBrush);
        // Moved in by half the 2-pixel pen, which is centred on the path, so the ring stays inside
        // the row.
        p->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 8, 8);
    }

    const QRect avatar(r.left() + 8, r.top() + (r.height() - kAvatar) / 2, kAvatar, kAvatar);
    QColor tint = _primary;
    tint.setAlphaF(0.15);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawEllipse(avatar);
    index.data(Qt::DecorationRole).value<QIcon>().paint(p, avatar.adjusted(9, 9, -9, -9));

    const QRect dot(r.right() - 12 - kDot, r.top() + (r.height() - kDot) / 2, kDot, kDot);
    p->setBrush(_primary);
    p->drawEllipse(dot);

    const int x = avatar.right() + 14;
    // In a row 300 wide starting at 0, the text starts at 61 and the dot at 277, which leaves 204.
    // A very narrow row gives 0, not a negative width.
    const int width = qMax(0, dot.left() - 12 - x);
    const QStringList lines = index.data(SubtitleRole).toStringList();
    // Centres the text block: two lines in 72 pixels start 8 below the top.
    int y = r.top() + (r.height() - kTitleHeight - int(lines.size()) * kLineHeight) / 2;
    const QFont title = sizedFont(option.font, 15, QFont::Bold);
    p->setFont(title);
    p->setPen(QColor(0x21, 0x21, 0x21));
    p->drawText(QRect(x, y, width, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(title).elidedText(index.data(TitleRole).toString(), Qt::ElideRight, width));
    y += kTitleHeight;
    const QFont small = sizedFont(option.font, 13);
    p->setFont(small);
    p->setPen(MaterialColors::grey.shade(700));
    for (const QString &line : lines) {
        p->drawText(QRect(x, y, width, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(line, Qt::ElideRight, width));
        y += kLineHeight;
    }
    p->restore();
}
