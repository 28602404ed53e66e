/*
 * Draws the backup list's rows and fixes where each card's three buttons sit. Each row is either a
 * day heading or a backup card, told apart by the model's IsHeaderRole, and sizeHint, buttons and
 * paint all branch on it. Painting takes its button places from buttonRect, so the drawn buttons
 * and the rectangles reported for them come from one calculation. The texts are read from the
 * model's roles at each paint, while the permission to restore is state held here that changes
 * both the restore button's entry in buttons and its fill.
 */
#include "screens/backup/backup_card_delegate.h"

#include "screens/backup/backup_list_model.h"
#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// All sizes are in pixels. sizeHint adds up the line heights that _paintCard steps through from
// the top, while buttonRect measures the lower buttons from the card's bottom, so a changed height
// or gap has to be carried through all three.
constexpr int kBackupMarginX = 12;
constexpr int kBackupMarginY = 5;
constexpr int kBackupPadding = 12;
constexpr int kTopLine = 28;
constexpr int kTimeLine = 18;
constexpr int kSizeLine = 20;
constexpr int kButtonHeight = 32;
constexpr int kIconButton = 32;
constexpr int kDeleteWidth = 76;
constexpr int kRestoreWidth = 80;
constexpr int kHeaderHeight = 40;
constexpr int kIcon = 16;

const QString kRestoreRefused = QStringLiteral("只有拥有者和管理员可以恢复备份");

// The row's rectangle includes the gap around the card: a row of 360 by 144 holds a card of 336 by
// 134.
QRect cardOf(const QRect &rowRect) { return rowRect.adjusted(kBackupMarginX, kBackupMarginY, -kBackupMarginX, -kBackupMarginY); }

bool isHeader(const QModelIndex &index) { return index.data(BackupListModel::IsHeaderRole).toBool(); }

} // namespace

BackupCardDelegate::BackupCardDelegate(QObject *parent) : CardButtonsDelegate(parent) {
    _diff = Button{diffButton, MaterialIcons::icon("find_in_page", MaterialColors::blue.primary(), 20), QStringLiteral("差异")};
    _delete = Button{deleteButton, MaterialIcons::icon("delete_outline", MaterialColors::red.primary(), 16), QStringLiteral("删除")};
}

// The order is a contract with buttonRect and _paintCard, which know the buttons only by position:
// 0 is diff, 1 delete, 2 restore. A heading has none, which is why buttonRect need not look at the
// index.
QList<CardButtonsDelegate::Button> BackupCardDelegate::buttons(const QModelIndex &index) const {
    if (isHeader(index))
        return {};
    const QString off = _restoreOffText.isEmpty() ? kRestoreRefused : _restoreOffText;
    // Built on each call, unlike the other two, because its text and enabled state follow
    // _canRestore.
    const Button restore{restoreButton, MaterialIcons::icon("restore", Qt::white, 16), _canRestore ? QStringLiteral("恢复") : off,
                         _canRestore};
    return {_diff, _delete, restore};
}

QRect BackupCardDelegate::buttonRect(const QRect &rowRect, const QModelIndex &, int position) const {
    const QRect card = cardOf(rowRect);
    // QRect::right() is the last pixel inside, so the 1 turns it into the edge just past the
    // content. For a row 360 wide starting at 0, card.right() is 347 and this gives 336.
    const int right = card.right() - kBackupPadding + 1;
    // The square reaches 4 pixels into the right padding and 2 into the top one, which brings the
    // smaller icon centred in it closer to the card's corner.
    if (position == 0)
        return QRect(right - kIconButton + 4, card.top() + kBackupPadding - 2, kIconButton, kIconButton);
    const int bottom = card.bottom() - kBackupPadding + 1;
    // Delete is placed from this rectangle, so restore is worked out first. With the edge at 336,
    // restore starts at 256 and delete at 256 - 8 - 76 = 172.
    const QRect restore(right - kRestoreWidth, bottom - kButtonHeight, kRestoreWidth, kButtonHeight);
    if (position == 2)
        return restore;
    return QRect(restore.left() - 8 - kDeleteWidth, restore.top(), kDeleteWidth, kButtonHeight);
}

QSize BackupCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The option may carry no width yet, and 360 then stands in; the height does not depend on it.
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    if (isHeader(index))
        return QSize(width, kHeaderHeight);
    // 28 + 18 + 4 + 20 + 8 + 32 = 110 for the lines, gaps and buttons; with the padding and
    // margins a card row is 144 high.
    const int content = kTopLine + kTimeLine + 4 + kSizeLine + 8 + kButtonHeight;
    return QSize(width, content + 2 * kBackupPadding + 2 * kBackupMarginY);
}

void BackupCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The helpers change font, pen and render hint freely; this save and the restore at the end
    // keep those changes from reaching the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isHeader(index))
        _paintHeader(painter, option, index);
    else
        _paintCard(painter, option, index);
    // The list's current row while the list has the keyboard's focus: the card, or the day's
    // heading the list starts on, ringed in the primary colour.
    if (option.state & QStyle::State_HasFocus) {
        // Without this the rounded rectangle would be filled with the painter's current brush,
        // over the content just drawn.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        const QRect ring = isHeader(index) ? option.rect.adjusted(kBackupMarginX, 4, -kBackupMarginX, 0) : cardOf(option.rect);
        // A 2 pixel pen is centred on its path, so insetting by 1 keeps the whole stroke inside
        // the ring's rectangle.
        painter->drawRoundedRect(QRectF(ring).adjusted(1, 1, -1, -1), 9, 9);
    }
    painter->restore();
}

void BackupCardDelegate::_paintHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect area = option.rect.adjusted(kBackupMarginX + 4, 8, -kBackupMarginX - 4, 0);
    const QFont countFont = sizedFont(option.font, 12);
    const QString count = index.data(BackupListModel::CountTextRole).toString();
    // The count is measured first because the heading's name gets only the width left over, less a
    // gap of 8.
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
    painter->setFont(countFont);
    painter->setPen(MaterialColors::grey.shade(600));
    painter->drawText(QRect(area.right() - countWidth, area.top(), countWidth, area.height()), Qt::AlignRight | Qt::AlignVCenter,
                      count);
    painter->setFont(sizedFont(option.font, 16, QFont::Bold));
    painter->setPen(QColor(0x21, 0x21, 0x21));
    painter->drawText(QRect(area.left(), area.top(), area.width() - countWidth - 8, area.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
}

void BackupCardDelegate::_paintCard(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect card = cardOf(option.rect);
    paintCardSurface(painter, card, Qt::white);

    const int inner = card.left() + kBackupPadding;
    const QColor grey = MaterialColors::grey.shade(600);

    // The relative time, bold, beside a clock, left of the "差异" button.
    int y = card.top() + kBackupPadding;
    // Needed before the title is drawn, since the title's width ends at this button.
    const QRect diff = buttonRect(option.rect, index, 0);
    MaterialIcons::icon("access_time_filled", MaterialColors::blue.primary(), kIcon)
        .paint(painter, QRect(inner, y + (kTopLine - kIcon) / 2, kIcon, kIcon));
    const QFont titleFont = sizedFont(option.font, 15, QFont::Bold);
    painter->setFont(titleFont);
    painter->setPen(QColor(0x21, 0x21, 0x21));
    // The width stops 4 pixels short of the diff button: in a 360 wide row the title runs from 48
    // to 304 and the button starts at 308. Longer text is elided.
    const QRect title(inner + kIcon + 8, y, diff.left() - inner - kIcon - 12, kTopLine);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideRight, title.width()));
    const int side = 20;
    _diff.icon.paint(painter, QRect(diff.center().x() - side / 2, diff.center().y() - side / 2, side, side));

    // The full time, then the size, small and grey.
    const QFont small = sizedFont(option.font, 12);
    painter->setFont(small);
    // This pen serves both the full time and the size; the note below switches it only after the
    // size is drawn.
    painter->setPen(grey);
    y += kTopLine;
    painter->drawText(QRect(inner, y, card.width() - 2 * kBackupPadding, kTimeLine), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(BackupListModel::FullTimeRole).toString());
    y += kTimeLine + 4;
    MaterialIcons::icon("inventory_2", grey, 14).paint(painter, QRect(inner, y + (kSizeLine - 14) / 2, 14, 14));
    const QString size = index.data(BackupListModel::SizeTextRole).toString();
    painter->drawText(QRect(inner + 20, y, card.width() - 2 * kBackupPadding - 20, kSizeLine), Qt::AlignLeft | Qt::AlignVCenter, size);
    // A file of an earlier version that may be another workspace's: said beside its size.
    if (const QString note = index.data(BackupListModel::OwnerNoteRole).toString(); !note.isEmpty()) {
        // The note starts 12 pixels after the measured end of the size text, so its room shrinks
        // as that text grows, and it is elided to what remains.
        const int left = inner + 20 + QFontMetrics(small).horizontalAdvance(size) + 12;
        const int width = card.right() - kBackupPadding - left;
        painter->setPen(MaterialColors::orange.shade(800));
        painter->drawText(QRect(left, y, width, kSizeLine), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(note, Qt::ElideRight, width));
    }

    // "删除": a red text button; "恢复": filled, green while allowed, grey otherwise.
    const QFont buttonFont = sizedFont(option.font, 14, QFont::DemiBold);
    // Has to be set before iconAndText runs: the lambda measures with buttonFont but draws with
    // whatever font the painter holds.
    painter->setFont(buttonFont);
    const auto iconAndText = [&](const QRect &place, const QIcon &icon, const QString &text, const QColor &ink) {
        const int textWidth = QFontMetrics(buttonFont).horizontalAdvance(text);
        // Icon, gap of 6 and text are centred as one block, so a longer label moves the icon left
        // too.
        const int left = place.center().x() - (kIcon + 6 + textWidth) / 2;
        icon.paint(painter, QRect(left, place.center().y() - kIcon / 2, kIcon, kIcon));
        painter->setPen(ink);
        painter->drawText(QRect(left + kIcon + 6, place.top(), textWidth + 2, place.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
    };
    iconAndText(buttonRect(option.rect, index, 1), _delete.icon, QStringLiteral("删除"), MaterialColors::red.primary());
    const QRect restore = buttonRect(option.rect, index, 2);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(restore), 8, 8);
    // Read at paint time, so a new permission shows when the row is next painted. Only the fill
    // changes; the icon and label stay white in both states.
    painter->fillPath(fill, _canRestore ? MaterialColors::green.primary() : MaterialColors::grey.shade(400));
    iconAndText(restore, MaterialIcons::icon("restore", Qt::white, kIcon), QStringLiteral("恢复"), Qt::white);
}
