#pragma once

#include "books/entity_list_core.h"

#include <QListView>

#include <QCoroTask>

#include <chrono>

// A list view that scrolls by pixels, can bring a row to its top in a short animation, and
// reports after every scroll, resize and change of its rows which rows are laid out in the
// viewport and where (their leading and trailing edges as fractions of the viewport's height).
class PositionedListView : public QListView {
    Q_OBJECT
public:
    explicit PositionedListView(QWidget *parent = nullptr);

    // The rows that reach into the viewport now, top to bottom.
    QList<VisibleRow> visibleRows() const;

    // Scrolls until `row`'s top is at the top of the viewport (as far as the list can go) over
    // `duration`, then completes; at once when the view is hidden. Completes too when the view
    // is deleted meanwhile.
    QCoro::Task<> animateToRow(int row, std::chrono::milliseconds duration = std::chrono::milliseconds(220));

    // Rows laid out per turn of the event loop.
    static constexpr int kLayoutBatch = 2000;

signals:
    // The rows or their places changed; read them with `visibleRows`.
    void visibleRowsChanged();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
};
