/*
 * Places items at their size hints in wrapped rows and works out the height those rows need.
 * `_arrange` serves both uses: `setGeometry` lets it move the items, while `heightForWidth` only
 * measures, so the two cannot disagree. The layout owns the items in its list until `takeAt` hands
 * one out.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, bool centred, QWidget *parent)
    : QLayout(parent), _hSpacing(horizontalSpacing), _vSpacing(verticalSpacing), _centred(centred) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // `takeAt` returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { _items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The widest and the tallest item set the minimum, since at worst each row holds one item.
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::_arrange(const QRect &rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Rows first, then each row placed: centring needs the row's width.
    QList<QList<QLayoutItem *>> rows(1);
    QList<int> widths(1, 0);
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        int &rowWidth = widths.last();
        // An item too wide for the area still gets a row, as an empty row never wraps. With width
        // 100, spacing 10 and items of 40, two make 90 and the third would make 140, so it starts
        // a new row.
        if (!rows.last().isEmpty() && rowWidth + _hSpacing + w > area.width()) {
            rows.append(QList<QLayoutItem *>());
            widths.append(0);
        }
        widths.last() += (rows.last().isEmpty() ? 0 : _hSpacing) + w;
        rows.last().append(item);
    }
    int y = area.y();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (rows[r].isEmpty())
            continue;
        int rowHeight = 0;
        for (const QLayoutItem *item : rows[r])
            rowHeight = qMax(rowHeight, item->sizeHint().height());
        // A row wider than the area starts at the left edge instead of at a negative offset.
        int x = area.x() + (_centred ? qMax(0, (area.width() - widths[r]) / 2) : 0);
        for (QLayoutItem *item : rows[r]) {
            const QSize s = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - s.height()) / 2), s));
            x += s.width() + _hSpacing;
        }
        y += rowHeight + _vSpacing;
    }
    // The last row also added a gap below itself, taken off here: two rows of 20 with spacing 5
    // move `y` by 50 and use 45.
    const int used = y == area.y() ? 0 : y - _vSpacing - area.y();
    return used + contentsMargins().top() + contentsMargins().bottom();
}
