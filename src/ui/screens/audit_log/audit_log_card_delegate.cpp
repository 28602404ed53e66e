/*
 * Measures and paints audit-log rows from the model's roles, with no widget per row. sizeHint adds
 * up the same constants that paint later steps through from top to bottom, so a change to a gap or
 * row height in one has to be made in the other. Both take the summary's line breaks from
 * summaryLines; sizeHint keeps only the number of lines, cached by entry id for the current width,
 * while paint wraps the text again. A loading row leaves both methods early with a fixed height
 * and a ring.
 */
#include "screens/audit_log/audit_log_card_delegate.h"

#include "screens/audit_log/audit_log_list_model.h"
#include "styling/delegate_font.h"
#include "styling/material_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// kMarginX and kMarginY lie outside the card, kPadding inside it. Neighbouring cards therefore
// stand 10 px apart, 5 from each row.
constexpr int kMarginX = 12;
constexpr int kMarginY = 5;
constexpr int kPadding = 12;
constexpr int kTopRow = 22;
constexpr int kNameRow = 24;
constexpr int kTextLine = 18;
constexpr int kLoadingRow = 56;

// Margins and padding count on both sides: a 360 px row leaves 360 - 24 - 24 = 312 px for text.
int textWidth(int rowWidth) { return rowWidth - 2 * kMarginX - 2 * kPadding; }

// A rounded badge of `text` ending at `right` (or starting at `left`); returns its rectangle.
QRectF paintBadge(QPainter *painter, const QFont &font, const QString &text, const QColor &fill, const QColor &ink,
                  qreal x, qreal top, bool fromRight, qreal maxWidth) {
    const QFontMetrics metrics(font);
    // The 12 px are 6 px of padding at each end, matched by the inset and the elision width below;
    // the three must change together. A text 100 px wide with maxWidth 80 gives an 80 px badge
    // whose text is cut to 68 px.
    const qreal width = qMin<qreal>(metrics.horizontalAdvance(text) + 12, maxWidth);
    const QRectF box(fromRight ? x - width : x, top, width, kTopRow - 2);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    painter->fillPath(path, fill);
    painter->setFont(font);
    painter->setPen(ink);
    painter->drawText(box.adjusted(6, 0, -6, 0), Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, int(width) - 12));
    return box;
}

// The colour is taken by value, so the caller's own stays opaque and can still serve as the ink on
// the tinted badge.
QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

QStringList AuditLogCardDelegate::summaryLines(const QString &summary, const QFont &base, int rowWidth) {
    // No lines, rather than one blank line, lets sizeHint and paint drop the gap above the summary
    // as well.
    if (summary.isEmpty())
        return {};
    return wrappedLines(summary, sizedFont(base, 13), textWidth(rowWidth), 2);
}

QSize AuditLogCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // An option without a usable rectangle is measured as if the row were 360 px wide.
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    if (index.data(AuditLogListModel::IsLoadingRowRole).toBool())
        return QSize(width, kLoadingRow);
    // Line counts hold for one width only, so a new width empties the whole cache. Within one
    // width an entry is wrapped once and found again by id, even if its row number moves. This
    // relies on the summary and font behind an id staying the same while the width does.
    if (width != _measuredWidth) {
        _summaryLineCounts.clear();
        _measuredWidth = width;
    }
    const qint64 id = index.data(AuditLogListModel::IdRole).toLongLong();
    auto it = _summaryLineCounts.constFind(id);
    if (it == _summaryLineCounts.constEnd())
        it = _summaryLineCounts.insert(
            id, int(summaryLines(index.data(AuditLogListModel::SummaryRole).toString(), option.font, width).size()));
    // The fixed part is 10 + 24 + 22 + 6 + 24 = 86 px. A two-line summary adds 4 + 36 and a note 2
    // + 18, so the tallest card takes 146 px.
    int height = 2 * kMarginY + 2 * kPadding + kTopRow + 6 + kNameRow;
    if (*it > 0)
        height += 4 + *it * kTextLine;
    if (!index.data(AuditLogListModel::NoteRole).toString().isEmpty())
        height += 2 + kTextLine;
    return QSize(width, height);
}

void AuditLogCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The view shares this painter between rows, so pen, font and render hint must be restored on
    // both ways out, including the early return for the loading row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(AuditLogListModel::IsLoadingRowRole).toBool()) {
        const QRectF ring(option.rect.center().x() - 12, option.rect.center().y() - 12, 24, 24);
        painter->setPen(QPen(MaterialColors::grey.shade(300), 3));
        painter->drawEllipse(ring);
        painter->setPen(QPen(MaterialColors::green.primary(), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and anticlockwise.
        // This one starts at the top and runs 120 degrees clockwise, a third of the grey ring
        // drawn before it.
        painter->drawArc(ring, 90 * 16, -120 * 16);
        painter->restore();
        return;
    }

    const QRect card = option.rect.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    // The shadow is the card's own shape moved down 1.5 px. It has to be filled before the body,
    // which then covers all but the lower edge.
    QPainterPath shadow;
    shadow.addRoundedRect(QRectF(card).translated(0, 1.5), 10, 10);
    painter->fillPath(shadow, QColor(0, 0, 0, 28));
    QPainterPath body;
    body.addRoundedRect(QRectF(card), 10, 10);
    painter->fillPath(body, (option.state & QStyle::State_MouseOver) ? MaterialColors::grey.shade(50) : QColor(Qt::white));

    const QFont base = option.font;
    const int left = card.left() + kPadding;
    const int right = card.right() - kPadding;
    int y = card.top() + kPadding;

    // The operation badge at the far right, the user badge before it, the time in what is left.
    const QFont badgeFont = sizedFont(base, 12, QFont::Bold);
    const QColor operationColour = index.data(AuditLogListModel::OperationColourRole).value<QColor>();
    const QRectF operation = paintBadge(painter, badgeFont, index.data(AuditLogListModel::OperationRole).toString(),
                                        withAlpha(operationColour, 0.1), operationColour, right, y + 1, true, 80);
    // The cap of a third of the card keeps a long user name from squeezing out the time. On a 360
    // px row with both badges at their limits, the operation badge starts at 255, the user badge
    // spans 137 to 249, and the time keeps 137 - 8 - 24 = 105 px.
    const QRectF user = paintBadge(painter, sizedFont(base, 12), index.data(AuditLogListModel::UsernameRole).toString(),
                                   MaterialColors::grey.shade(200), MaterialColors::grey.shade(800),
                                   operation.left() - 6, y + 1, true, card.width() / 3.0);
    const QFont timeFont = sizedFont(base, 12);
    painter->setFont(timeFont);
    painter->setPen(MaterialColors::grey.shade(600));
    const QRect timeRect(left, y, int(user.left()) - 8 - left, kTopRow);
    painter->drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(timeFont).elidedText(index.data(AuditLogListModel::TimeRole).toString(),
                                                        Qt::ElideRight, timeRect.width()));
    y += kTopRow + 6;

    // The entity type's badge, then the name taking the rest of the line.
    const QRectF type = paintBadge(painter, badgeFont, index.data(AuditLogListModel::EntityTypeRole).toString(),
                                   withAlpha(MaterialColors::orange.primary(), 0.12), MaterialColors::orange.shade(800),
                                   left, y + 2, false, 90);
    const QFont nameFont = sizedFont(base, 14, QFont::Bold);
    painter->setFont(nameFont);
    painter->setPen(QColor(0x21, 0x21, 0x21));
    // The name starts 8 px after the type badge, wherever that ends. With the badge at its 90 px
    // limit on a 360 px row, the name runs from 122 and has 213 px before it is cut.
    const QRect nameRect(int(type.right()) + 8, y, right - int(type.right()) - 8, kNameRow);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(nameFont).elidedText(index.data(AuditLogListModel::EntityNameRole).toString(),
                                                        Qt::ElideRight, nameRect.width()));
    y += kNameRow;

    // The full row width goes in, since summaryLines takes off margins and padding itself.
    // sizeHint passes the same kind of width and the same option font, which keeps the lines drawn
    // here in step with the height reserved there.
    const QStringList summary = summaryLines(index.data(AuditLogListModel::SummaryRole).toString(), base, option.rect.width());
    if (!summary.isEmpty()) {
        // The 4 px gap belongs to the summary and is skipped with it, so a note without a summary
        // moves up right below the name row.
        y += 4;
        painter->setFont(sizedFont(base, 13));
        painter->setPen(MaterialColors::grey.shade(800));
        for (const QString &line : summary) {
            painter->drawText(QRect(left, y, right - left, kTextLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += kTextLine;
        }
    }
    const QString note = index.data(AuditLogListModel::NoteRole).toString();
    if (!note.isEmpty()) {
        y += 2;
        const QFont noteFont = sizedFont(base, 12);
        painter->setFont(noteFont);
        painter->setPen(MaterialColors::grey.shade(600));
        const QRect noteRect(left, y, right - left, kTextLine);
        painter->drawText(noteRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(noteFont).elidedText(note, Qt::ElideRight, noteRect.width()));
    }
    painter->restore();
}
