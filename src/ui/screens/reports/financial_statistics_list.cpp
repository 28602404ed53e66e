/*
 * Shows the figures of each period as a painted card in a list. The model keeps the period rows
 * and derives the texts, the loss flag and the bar's length from a row when a role asks for them.
 * The delegate reads these through the index and paints the card from top to bottom: heading and
 * badge, the two amounts, then the bar with the rate. The caption and the page icon are the same
 * for all cards, so the delegate takes them from the model itself.
 */
#include "screens/reports/financial_statistics_list.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

#include <QPainter>
#include <QPainterPath>

using namespace FinancialStatistics;

FinancialStatisticsModel::FinancialStatisticsModel(QObject *parent) : QAbstractListModel(parent) {}

void FinancialStatisticsModel::setRows(QList<PeriodRow> rows) {
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

// The caption is not a role of data(), but each card paints it. Announcing a change of all rows is
// what makes the view repaint them; an unchanged caption costs nothing.
void FinancialStatisticsModel::setCaption(const QString &caption) {
    if (caption == _caption)
        return;
    _caption = caption;
    if (!_rows.isEmpty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1));
}

int FinancialStatisticsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant FinancialStatisticsModel::data(const QModelIndex &index, int role) const {
    // An index kept from a longer list can lie past the end after setRows, and gives an empty
    // value.
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const PeriodRow &row = _rows.at(index.row());
    if (role == Qt::DisplayRole)
        return row.key;
    // Other roles a view asks for, such as fonts, leave here before any figure is worked out. The
    // card roles must therefore stay between SalesTextRole and BarRole.
    if (role < SalesTextRole || role > BarRole)
        return {};
    // Worked out anew on each call, so painting one card does this six times.
    const CardValues v = cardValues(row);
    switch (role) {
    case SalesTextRole:
        return v.salesText;
    case PurchasesTextRole:
        return v.purchasesText;
    case BadgeRole:
        return v.badge;
    case RateRole:
        return v.rateText;
    case LossRole:
        return v.loss;
    case BarRole:
        return v.barFraction;
    }
    return {};
}

// The width falls back to 400 while the option has none. The height is fixed and includes the gap
// between cards, which paint() takes off again.
QSize FinancialStatisticsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return {option.rect.width() > 0 ? option.rect.width() : 400, kCardHeight};
}

void FinancialStatisticsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // Null when the index comes from another model, such as a proxy; the caption is then empty and
    // the default icon is used.
    const auto *model = qobject_cast<const FinancialStatisticsModel *>(index.model());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Half the spacing goes at the top and half at the bottom, so neighbouring cards are parted by
    // both halves.
    const QRect card = option.rect.adjusted(12, kSpacing / 2, -12, -kSpacing / 2);
    painter->setPen(QPen(MaterialColors::grey.shade(300), 1));
    painter->setBrush(Qt::white);
    // Moving in by half a pixel puts the 1 px outline on pixel centres, so it is drawn sharp.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const bool loss = index.data(FinancialStatisticsModel::LossRole).toBool();
    const QColor tone = loss ? MaterialColors::red.shade(700) : MaterialColors::green.shade(700);
    const QRect inner = card.adjusted(14, 10, -14, -10);
    const QFont base = option.font;

    // Heading: icon tile, key, caption; the badge at the right.
    const QRect tile(inner.left(), inner.top(), 34, 34);
    painter->setPen(Qt::NoPen);
    painter->setBrush(MaterialColors::amber.shade(100));
    painter->drawRoundedRect(tile, 8, 8);
    const MaterialIcons::Glyph pageIcon = model && model->pageIcon() ? model->pageIcon() : financialPageGlyph(true);
    // The tile of 34 less 7 on each side leaves the 20 px the icon is made for.
    MaterialIcons::icon(pageIcon, MaterialColors::amber.shade(800), 20)
        .paint(painter, tile.adjusted(7, 7, -7, -7));
    painter->setPen(QColor(0x21, 0x21, 0x21));
    painter->setFont(sizedFont(base, 15, QFont::Bold));
    painter->drawText(QRect(tile.right() + 10, inner.top(), inner.width() / 2, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->setPen(MaterialColors::grey.shade(600));
    painter->setFont(sizedFont(base, 12));
    painter->drawText(QRect(tile.right() + 10, inner.top() + 18, inner.width() / 2, 16), Qt::AlignLeft | Qt::AlignVCenter,
                      model ? model->caption() : QString());

    const QString badge = index.data(FinancialStatisticsModel::BadgeRole).toString();
    const QFont badgeFont = sizedFont(base, 13, QFont::Bold);
    // Measured in the font the badge is drawn with, plus 10 px on each side. The badge grows to
    // the left, since its right edge is fixed.
    const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 20;
    const QRect badgeRect(inner.right() - badgeWidth, inner.top() + 4, badgeWidth, 26);
    painter->setPen(QPen(tone, 1));
    painter->setBrush(loss ? MaterialColors::red.shade(50) : MaterialColors::green.shade(50));
    painter->drawRoundedRect(QRectF(badgeRect).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
    painter->setFont(badgeFont);
    painter->drawText(badgeRect, Qt::AlignCenter, badge);

    // The two halves.
    const QRect box(inner.left(), inner.top() + 42, inner.width(), 52);
    painter->setPen(Qt::NoPen);
    painter->setBrush(MaterialColors::grey.shade(100));
    painter->drawRoundedRect(box, 8, 8);
    painter->setPen(QPen(MaterialColors::grey.shade(300), 1));
    painter->drawLine(box.center().x(), box.top() + 8, box.center().x(), box.bottom() - 8);
    // Draws one amount with its icon and label. The bold font must be set before the amount is
    // shortened, because the width is measured with the painter's current font. An item 400 wide
    // leaves 348 inside the card, 174 for a half and 160 for the amount.
    const auto half = [&](const QRect &r, const QIcon &icon, const QString &label, const QString &amount, const QColor &colour) {
        icon.paint(painter, QRect(r.left() + 10, r.top() + 8, 16, 16));
        painter->setPen(MaterialColors::grey.shade(700));
        painter->setFont(sizedFont(base, 12));
        painter->drawText(QRect(r.left() + 32, r.top() + 6, r.width() - 36, 20), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter->setPen(colour);
        painter->setFont(sizedFont(base, 15, QFont::Bold));
        painter->drawText(QRect(r.left() + 10, r.top() + 26, r.width() - 14, 22), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(painter->font()).elidedText(amount, Qt::ElideRight, r.width() - 14));
    };
    const QColor blue = MaterialColors::blue.shade(700);
    const QColor green = MaterialColors::green.shade(700);
    half(QRect(box.left(), box.top(), box.width() / 2, box.height()), MaterialIcons::icon("shopping_bag", blue, 16),
         QStringLiteral("总销售额"), index.data(FinancialStatisticsModel::SalesTextRole).toString(), blue);
    half(QRect(box.center().x(), box.top(), box.width() / 2, box.height()), MaterialIcons::icon("inventory_2", green, 16),
         QStringLiteral("总采购额"), index.data(FinancialStatisticsModel::PurchasesTextRole).toString(), green);

    // The bar and the rate line.
    const QRectF track(inner.left(), box.bottom() + 10, inner.width(), 6);
    painter->setPen(Qt::NoPen);
    painter->setBrush(MaterialColors::grey.shade(200));
    painter->drawRoundedRect(track, 3, 3);
    const double fraction = index.data(FinancialStatisticsModel::BarRole).toDouble();
    // At 0 only the grey track shows. A fraction of 0.25 on a track of 348 fills 87 px; it must
    // not exceed 1 or the bar would run past the track.
    if (fraction > 0) {
        painter->setBrush(tone);
        painter->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, track.height()), 3, 3);
    }
    painter->setPen(tone);
    painter->setFont(sizedFont(base, 12, QFont::Bold));
    // This text ends 131 px below the top of `inner`, so changing the offsets above also concerns
    // kCardHeight.
    painter->drawText(QRect(inner.left(), int(track.bottom()) + 4, inner.width(), 18), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(FinancialStatisticsModel::RateRole).toString());
    // The view uses the same painter for the next item, so pen, brush, font and render hint are
    // put back.
    painter->restore();
}
