/*
 * Collects changed rows into one range and, when asked, hands it to `QListView` in runs that leave
 * out the rows drawn by widgets.
 */
#include "screens/data_assistant/chat_list_view.h"

#include <algorithm>
#include <utility>

void ChatListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &) {
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // -1 marks an empty range; changes at rows 2 and 7 are held as 2 to 7.
    _firstChanged = _firstChanged < 0 ? topLeft.row() : std::min(_firstChanged, topLeft.row());
    _lastChanged = std::max(_lastChanged, bottomRight.row());
}

void ChatListView::applyDataChanges(const std::function<bool(int row)> &drawnByWidget) {
    const int first = std::exchange(_firstChanged, -1);
    const int last = std::exchange(_lastChanged, -1);
    // Rows removed since are gone from the range.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (first < 0 || first >= rows)
        return;
    int from = first;
    const int to = std::min(last, rows - 1);
    // Runs of rows the list draws, between the rows widgets draw.
    for (int row = first; row <= to + 1; ++row) {
        // Row `to + 1` only closes the last run: 3 to 6 with a widget at 5 gives 3 to 4, then 6.
        if (row <= to && !(drawnByWidget && drawnByWidget(row)))
            continue;
        if (from < row)
            QListView::dataChanged(model()->index(from, 0, rootIndex()), model()->index(row - 1, 0, rootIndex()), {});
        from = row + 1;
    }
}
