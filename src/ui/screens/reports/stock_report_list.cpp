/*
 * Feeds product cards to a list view and paints them. The model holds no products itself: it keeps
 * a pointer to a StockReport::Index and a list of positions into its products, and looks a product
 * up when a view asks for a role. The delegate takes its text from those roles, and uses one
 * rectangle both to draw the table icon and to test clicks on it. The index has to stay alive
 * while the model points at it, so whoever replaces it first calls setRows with null.
 */
#include "screens/reports/stock_report_list.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/format_quantity.h"

#include <QMouseEvent>
#include <QPainter>

StockReportModel::StockReportModel(QObject *parent) : QAbstractListModel(parent) {}

// Pointer and positions change together between the two reset calls, so an attached view never
// pairs new positions with the old index. A null index empties the list, whatever `shown` holds.
void StockReportModel::setRows(const StockReport::Index *index, QList<int> shown) {
    beginResetModel();
    _index = index;
    _shown = std::move(shown);
    endResetModel();
}

// Does not test the index pointer: call it with a row below rowCount(), which is 0 while no index
// is set.
const Product &StockReportModel::product(int row) const { return _index->products().at(_shown.at(row)); }

int StockReportModel::rowCount(const QModelIndex &parent) const { return parent.isValid() || !_index ? 0 : int(_shown.size()); }

QVariant StockReportModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !_index || index.row() >= _shown.size())
        return {};
    const Product &p = product(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return p.name;
    case StockTextRole:
        return formatQuantity(p.stock) + QLatin1Char(' ') + p.unit.displayText();
    case SupplierRole:
        return _index->supplierName(p.supplierId);
    // A product without a description gives an empty string, on which paint() leaves the line out.
    case DescriptionRole:
        return p.description.value_or(QString());
    }
    return {};
}

// The height is the same for all cards, which the screen's list relies on when it turns on uniform
// item sizes. The 400 serves while the option has no width yet.
QSize StockReportDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return {option.rect.width() > 0 ? option.rect.width() : 400, kCardHeight};
}

// For a cell at 0,0 of 400 x 114 the card spans x 12 to 387 and y 4 to 109, so the icon's square
// starts at 343,40. The insets must match those of the card in paint().
QRect StockReportDelegate::detailIconRect(const QRect &cell) {
    const QRect card = cell.adjusted(12, 4, -12, -4);
    return QRect(card.right() - 44, card.center().y() - 16, 32, 32);
}

bool StockReportDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Acts on the release and returns true, so the base delegate does not handle that click as
        // well; a release elsewhere on the card goes on to it.
        if (mouse->button() == Qt::LeftButton && detailIconRect(option.rect).contains(mouse->position().toPoint())) {
            emit detailRequested(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void StockReportDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect card = option.rect.adjusted(12, 4, -12, -4);
    painter->setPen(QPen(MaterialColors::grey.shade(300), 1));
    painter->setBrush(Qt::white);
    // Half a pixel inwards puts the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QColor green = MaterialColors::green.shade(700);
    const QRect tile(card.left() + 12, card.top() + 12, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(MaterialColors::green.shade(50));
    painter->drawRoundedRect(tile, 8, 8);
    MaterialIcons::icon("inventory_2", green, 24).paint(painter, tile.adjusted(8, 8, -8, -8));

    const QRect icon = detailIconRect(option.rect);
    MaterialIcons::icon("table_chart", MaterialColors::purple.shade(600), 24).paint(painter, icon.adjusted(4, 4, -4, -4));

    const QFont base = option.font;
    // The text column lies between tile and icon: in a cell 400 wide it starts at 75 and is 343 -
    // 8 - 75 = 260 wide.
    const int left = tile.right() + 12;
    const int width = icon.left() - 8 - left;
    int y = card.top() + 10;
    // Draws one label with its value and moves `y` down by 21, so the order of the calls is the
    // order on the card. The value gets the width the label leaves and is elided to it.
    const auto line = [&](const QString &label, const QColor &labelColour, const QString &value, const QColor &valueColour,
                          const QFont &valueFont) {
        painter->setFont(sizedFont(base, 13));
        painter->setPen(labelColour);
        const int labelWidth = QFontMetrics(painter->font()).horizontalAdvance(label);
        painter->drawText(QRect(left, y, labelWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter->setFont(valueFont);
        painter->setPen(valueColour);
        painter->drawText(QRect(left + labelWidth, y, width - labelWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(valueFont).elidedText(value, Qt::ElideRight, width - labelWidth));
        y += 21;
    };
    painter->setFont(sizedFont(base, 15, QFont::Bold));
    painter->setPen(QColor(0x21, 0x21, 0x21));
    painter->drawText(QRect(left, y, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(index.data().toString(), Qt::ElideRight, width));
    y += 23;
    line(QStringLiteral("库存: "), MaterialColors::grey.shade(600), index.data(StockReportModel::StockTextRole).toString(), green,
         sizedFont(base, 13, QFont::Bold));
    line(QStringLiteral("供应商: "), MaterialColors::blue.shade(700), index.data(StockReportModel::SupplierRole).toString(),
         QColor(0x42, 0x42, 0x42), sizedFont(base, 13));
    // With a cell at the top, stock, supplier and description start at y 37, 58 and 79; the last
    // ends near 99, inside the card's bottom at 109. A further line would need a larger
    // kCardHeight.
    const QString description = index.data(StockReportModel::DescriptionRole).toString();
    if (!description.isEmpty())
        line(QStringLiteral("备注: "), MaterialColors::purple.shade(600), description, QColor(0x61, 0x61, 0x61), sizedFont(base, 13));
    painter->restore();
}
