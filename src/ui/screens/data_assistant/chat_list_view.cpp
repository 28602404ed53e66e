#include "screens/data_assistant/chat_list_view.h"

#include <algorithm>
#include <utility>

void ChatListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &) {
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    _firstChanged = _firstChanged < 0 ? topLeft.row() : std::min(_firstChanged, topLeft.row());
    _lastChanged = std::max(_lastChanged, bottomRight.row());
}

void ChatListView::applyDataChanges() {
    const int first = std::exchange(_firstChanged, -1);
    const int last = std::exchange(_lastChanged, -1);
    // Rows removed since are gone from the range.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (first < 0 || first >= rows)
        return;
    QListView::dataChanged(model()->index(first, 0, rootIndex()), model()->index(std::min(last, rows - 1), 0, rootIndex()), {});
}
