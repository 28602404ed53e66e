#include "screens/help/toc_list_view.h"
#include "widgets/plain_tool_tip.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVariantAnimation>

namespace {
const QColor green(0x4C, 0xAF, 0x50);
const QColor tocDarkGreen(0x1B, 0x5E, 0x20);
const QColor paleGreen(0xE8, 0xF5, 0xE9);

// Paints one outline entry: indentation by level, a dot before levels 2 to 4, the title in at
// most two lines, and the marks of the current entry.
class TocDelegate : public QStyledItemDelegate {
public:
    TocDelegate(const QList<HelpToc::TocItem> &items, int current, QObject *parent)
        : QStyledItemDelegate(parent), _items(items), _current(current) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {200, TocListView::rowHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const HelpToc::TocItem &item = _items.at(index.row());
        const bool current = index.row() == _current;
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (current) {
            p->fillRect(r, paleGreen);
            p->fillRect(QRect(r.left(), r.top(), 4, r.height()), green);
        }
        int x = r.left() + 16 + (item.level - 1) * 12;
        if (item.level >= 2) {
            p->setPen(Qt::NoPen);
            p->setBrush(current ? green : QColor(0xBD, 0xBD, 0xBD));
            p->drawEllipse(QPointF(x + 3, r.center().y() + 1), 3, 3);
            x += 14;
        }
        int right = r.right() - 12;
        if (current) {
            QFont tagFont = option.font;
            tagFont.setBold(true);
            tagFont.setPixelSize(11);
            const int w = QFontMetrics(tagFont).horizontalAdvance(QStringLiteral("当前")) + 12;
            const QRect tag(right - w, r.center().y() - 9, w, 18);
            p->setPen(Qt::NoPen);
            p->setBrush(green);
            p->drawRoundedRect(tag, 9, 9);
            p->setFont(tagFont);
            p->setPen(Qt::white);
            p->drawText(tag, Qt::AlignCenter, QStringLiteral("当前"));
            right = tag.left() - 8;
        }
        QFont font = option.font;
        font.setPixelSize(item.level == 1 ? 15 : item.level == 2 ? 14 : 13);
        font.setBold(item.level <= 2);
        p->setFont(font);
        p->setPen(current ? tocDarkGreen : item.level == 1 ? Qt::black : QColor(0x61, 0x61, 0x61));
        const QRect text(x, r.top() + 4, right - x, r.height() - 8);
        const QFontMetrics metrics(font);
        // Two lines at most, the second cut with an ellipsis.
        QString shown = item.title;
        if (metrics.horizontalAdvance(item.title) > text.width()) {
            int cut = 0;
            while (cut < item.title.size() && metrics.horizontalAdvance(item.title.left(cut + 1)) <= text.width())
                ++cut;
            shown = item.title.left(cut) + QLatin1Char('\n') +
                    metrics.elidedText(item.title.mid(cut), Qt::ElideRight, text.width());
        }
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shown);
        p->restore();
    }

private:
    QList<HelpToc::TocItem> _items;
    int _current;
};
} // namespace

TocListView::TocListView(QList<HelpToc::TocItem> items, int currentIndex, std::function<void(int)> onItemTap, QWidget *parent)
    : QListWidget(parent), _items(std::move(items)), _currentIndex(currentIndex), _onItemTap(std::move(onItemTap)) {
    setObjectName(QStringLiteral("tocList"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setItemDelegate(new TocDelegate(_items, _currentIndex, this));
    for (const HelpToc::TocItem &item : _items) {
        auto *row = new QListWidgetItem(item.title, this);
        row->setToolTip(plainToolTip(item.title));
    }
    connect(this, &QListWidget::clicked, this, [this](const QModelIndex &index) {
        if (_onItemTap)
            _onItemTap(index.row());
    });
    _centring = new QVariantAnimation(this);
    _centring->setObjectName(QStringLiteral("tocCentring"));
    _centring->setDuration(300);
    _centring->setEasingCurve(QEasingCurve::OutCubic);
    connect(_centring, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { verticalScrollBar()->setValue(v.toInt()); });
}

int TocListView::centringOffset() const {
    return HelpToc::centredOffset(_currentIndex, rowHeight, viewport()->height(), verticalScrollBar()->maximum());
}

void TocListView::showEvent(QShowEvent *event) {
    QListWidget::showEvent(event);
    if (_centred)
        return;
    _centred = true;
    // After the first frame, when the list knows its height and scroll range.
    QTimer::singleShot(0, this, [this] { _scrollToCurrentSection(); });
}

void TocListView::_scrollToCurrentSection() {
    if (_currentIndex < 0 || verticalScrollBar()->maximum() <= 0)
        return;
    _centring->setStartValue(verticalScrollBar()->value());
    _centring->setEndValue(centringOffset());
    _centring->start();
}
