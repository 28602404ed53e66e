/*
 * Keeps one page of notifications as flat rows and paints each as a card of fixed height. Filling
 * the model strips and cuts every preview once, so scrolling and repainting only read finished
 * text. The delegate takes the notification straight from the model and the preview and time
 * through their roles. Its size hint and its painting add up the same rows of the card separately,
 * so a change to a height, font or gap in one must be made in the other.
 */
#include "screens/notifications/system_notification_list_model.h"

#include "screens/notifications/system_notification_screen.h"
#include "styling/delegate_font.h"
#include "views/notifications/system_notification_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {
constexpr int kNoticePadding = 16;
constexpr int kNoticeSpacing = 8; // between cards, and between the rows of a card
constexpr int kChipRowHeight = 22;
constexpr int kTagRowHeight = 20;

// A chip's width for `text` at `font`.
int chipWidth(const QFont &font, const QString &text) { return QFontMetrics(font).horizontalAdvance(text) + 12; }

// Draws a chip at `x`, centred on `centreY`; returns its right edge.
int drawChip(QPainter *p, int x, int centreY, const QFont &font, const QString &text, const QColor &colour, const QColor &background) {
    // The box is 2 px taller than the text, and chipWidth leaves 6 px on either side of it. The
    // pen, brush and font set here stay on the painter, so the caller sets its own before drawing
    // on.
    const QFontMetrics fm(font);
    const QRect box(x, centreY - (fm.height() + 2) / 2, chipWidth(font, text), fm.height() + 2);
    p->setPen(Qt::NoPen);
    p->setBrush(background);
    p->drawRoundedRect(box, 4, 4);
    p->setPen(colour);
    p->setFont(font);
    p->drawText(box, Qt::AlignCenter, text);
    // QRect::right() is left + width - 1, so a chip at 10 that is 30 wide has right() 39 and
    // returns 40, the first free pixel.
    return box.right() + 1;
}

} // namespace

SystemNotificationListModel::SystemNotificationListModel(QObject *parent) : QAbstractListModel(parent) {}

void SystemNotificationListModel::setNotifications(const QList<SystemNotification> &notifications, const QStringList &times) {
    // The reset makes attached views drop their current index and selection along with the old
    // rows.
    beginResetModel();
    _rows.clear();
    // A list of times shorter than the notifications is allowed: value() gives the missing rows an
    // empty time.
    for (qsizetype i = 0; i < notifications.size(); ++i)
        _rows.append({notifications[i], SystemNotificationScreen::preview(notifications[i].content), times.value(i)});
    endResetModel();
}

// A flat list: a valid parent is a row, and rows have no children.
int SystemNotificationListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant SystemNotificationListModel::data(const QModelIndex &index, int role) const {
    // Turns away indexes that are invalid, out of range, nested or from another model, so at()
    // below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.notification.title;
    case IdRole:
        return row.notification.id;
    case UnreadRole:
        return !row.notification.isRead;
    case PreviewRole:
        return row.preview;
    case TimeRole:
        return row.time;
    default:
        return {};
    }
}

QSize SystemNotificationCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // Measured in bold whether or not the card is unread, so the height is the same for each row.
    const QFontMetrics title(sizedFont(option.font, 16, QFont::Bold));
    const int previewLine = int(QFontMetrics(sizedFont(option.font, 14)).lineSpacing() * 1.4);
    // The fixed parts come to 98 px (16 + 22 + 8 + 8 + 8 + 20 + 16); the title's height and two
    // preview lines are added to them.
    const int height = kNoticePadding + kChipRowHeight + kNoticeSpacing + title.height() + kNoticeSpacing + 2 * previewLine
                       + kNoticeSpacing + kTagRowHeight + kNoticePadding;
    // The 8 px added to the height are the gap between cards, which paint() leaves half above and
    // half below. 400 stands in while the option has no width yet.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 400, height + kNoticeSpacing);
}

void SystemNotificationCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    using namespace SystemNotificationLook;
    // Needs the list model itself: with a proxy model in between the cast gives null and nothing
    // is painted.
    const auto *model = qobject_cast<const SystemNotificationListModel *>(index.model());
    if (!model)
        return;
    const SystemNotification &n = model->notificationAt(index.row());
    const QColor colour = n.category.colour();
    const bool unread = !n.isRead;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);

    const QRect card = option.rect.adjusted(2, kNoticeSpacing / 2, -2, -kNoticeSpacing / 2);
    p->setPen(unread ? QPen(faded(colour, 0.3), 1.5) : QPen(QColor(0, 0, 0, 18), 1));
    p->setBrush((option.state & QStyle::State_MouseOver) ? QColor(0xFA, 0xFA, 0xFA) : QColor(Qt::white));
    // The half pixel inset keeps the antialiased border inside the card's rectangle.
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(colour, 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
    }

    const QRect inner = card.adjusted(kNoticePadding, kNoticePadding, -kNoticePadding, -kNoticePadding);
    int y = inner.top();
    // First row: icon, chips, unread dot.
    const int rowCentre = y + kChipRowHeight / 2;
    p->drawPixmap(inner.left(), rowCentre - 9, categoryIcon(n.category, 18).pixmap(18, 18));
    const QFont chipFont = sizedFont(option.font, 11, QFont::Medium);
    // 26 is the 18 px icon and a gap of 8.
    int x = drawChip(p, inner.left() + 26, rowCentre, chipFont, n.category.label(), colour, faded(colour, 0.1));
    if (const auto priority = n.priority.chipColour())
        drawChip(p, x + 6, rowCentre, chipFont, n.priority.label(), *priority, faded(*priority, 0.1));
    if (unread) {
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        p->drawEllipse(QPointF(inner.right() - 4, rowCentre), 4, 4);
    }
    y += kChipRowHeight + kNoticeSpacing;

    const QFont titleFont = sizedFont(option.font, 16, unread ? QFont::Bold : QFont::Medium);
    const QFontMetrics titleMetrics(titleFont);
    p->setFont(titleFont);
    p->setPen(QColor(0x21, 0x21, 0x21));
    p->drawText(QRect(inner.left(), y, inner.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(n.title, Qt::ElideRight, inner.width()));
    y += titleMetrics.height() + kNoticeSpacing;

    const QFont previewFont = sizedFont(option.font, 14);
    const int previewLine = int(QFontMetrics(previewFont).lineSpacing() * 1.4);
    p->setFont(previewFont);
    p->setPen(QColor(0x75, 0x75, 0x75));
    const QStringList lines = wrappedLines(index.data(SystemNotificationListModel::PreviewRole).toString(), previewFont, inner.width(), 2);
    for (qsizetype i = 0; i < lines.size(); ++i)
        p->drawText(QRect(inner.left(), y + int(i) * previewLine, inner.width(), previewLine), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    // Room for two lines is taken even when the preview fills fewer, which keeps the tags and time
    // where sizeHint counted them.
    y += 2 * previewLine + kNoticeSpacing;

    // Last row: three tags, the time at the right.
    const int bottomCentre = y + kTagRowHeight / 2;
    const QFont timeFont = sizedFont(option.font, 12);
    const QString time = index.data(SystemNotificationListModel::TimeRole).toString();
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
    const QFont tagFont = sizedFont(option.font, 10);
    x = inner.left();
    for (qsizetype i = 0; i < qMin<qsizetype>(3, n.tags.size()); ++i) {
        const QString tag = QFontMetrics(tagFont).elidedText(n.tags[i], Qt::ElideRight, 120);
        // The first tag that would come within 8 px of the time ends the row, and later, shorter
        // ones are not tried. With the inner right edge at 380 and a time 60 wide the limit is
        // 312: a chip of 70 at 250 would reach 320 and is left out.
        if (x + chipWidth(tagFont, tag) > inner.right() - timeWidth - 8)
            break;
        x = drawChip(p, x, bottomCentre, tagFont, tag, QColor(0x61, 0x61, 0x61), faded(QColor(0x9E, 0x9E, 0x9E), 0.12)) + 6;
    }
    p->setFont(timeFont);
    p->setPen(QColor(0x9E, 0x9E, 0x9E));
    p->drawText(QRect(inner.right() - timeWidth, y, timeWidth, kTagRowHeight), Qt::AlignRight | Qt::AlignVCenter, time);
    p->restore();
}
