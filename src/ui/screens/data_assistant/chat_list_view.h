#pragma once

#include <QListView>

#include <functional>

// The conversation's list. A change of a row's data is held and handed to the list at the
// screen's next frame (`applyDataChanges`), not at once: an answer streams in as tens of
// thousands of changes of its row, and a list view repaints the row at each one, its bubble's
// texts drawn again every time (100,000 pieces took minutes to show).
class ChatListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

    // Hands the changes held since the last call to the list, which repaints their rows, except
    // rows for which `drawnByWidget` is true: a widget over a row draws its own changes, and the
    // list drawing such a row again draws the whole widget (a screenful of an answer's text).
    void applyDataChanges(const std::function<bool(int row)> &drawnByWidget = {});

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;

private:
    int _firstChanged = -1;
    int _lastChanged = -1;
};
