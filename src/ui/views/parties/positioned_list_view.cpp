#include "views/parties/positioned_list_view.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <QCoroSignal>

#include <memory>

PositionedListView::PositionedListView(QWidget *parent) : QListView(parent) {
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    verticalScrollBar()->setSingleStep(24);
    // Rows differ in height (a letter heading above some), so the view asks each row's size:
    // for 100,000 rows in one go that would hold the window for far longer than a frame. In
    // batches the first rows show at once and the rest are laid out between events.
    setLayoutMode(QListView::Batched);
    setBatchSize(kLayoutBatch);
    // A model reset or new rows lay the list out again (updateGeometries) and report then.
}

QList<VisibleRow> PositionedListView::visibleRows() const {
    QList<VisibleRow> rows;
    const QAbstractItemModel *m = model();
    const int height = viewport()->height();
    if (!m || height <= 0)
        return rows;
    const QModelIndex first = indexAt(QPoint(viewport()->width() / 2, 0));
    const int count = m->rowCount(rootIndex());
    for (int row = first.isValid() ? first.row() : 0; row < count; ++row) {
        const QRect rect = visualRect(m->index(row, 0, rootIndex()));
        if (rect.top() >= height)
            break;
        if (rect.bottom() < 0)
            continue;
        rows.push_back(VisibleRow{row, double(rect.top()) / height, double(rect.bottom() + 1) / height});
    }
    return rows;
}

QCoro::Task<> PositionedListView::animateToRow(int row, std::chrono::milliseconds duration) {
    if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
        co_return;
    QScrollBar *bar = verticalScrollBar();
    const int target = qBound(bar->minimum(), bar->value() + visualRect(model()->index(row, 0, rootIndex())).top(),
                              bar->maximum());
    if (!isVisible() || target == bar->value()) {
        bar->setValue(target);
        co_return;
    }
    // Not a child of the view: the animation lives as long as this wait, and stops by itself
    // (telling its state) when the scroll bar goes with a deleted view.
    auto animation = std::make_unique<QPropertyAnimation>(bar, "value");
    animation->setDuration(int(duration.count()));
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->start();
    while (animation->state() != QAbstractAnimation::Stopped)
        co_await qCoro(animation.get(), &QAbstractAnimation::stateChanged);
}

void PositionedListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    emit visibleRowsChanged();
}

void PositionedListView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    emit visibleRowsChanged();
}

void PositionedListView::updateGeometries() {
    QListView::updateGeometries();
    emit visibleRowsChanged();
}
