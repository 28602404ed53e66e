#pragma once

#include <QListView>

// The conversation's list. A change of a row's data is held and handed to the list at the
// screen's next frame (`applyDataChanges`), not at once: an answer streams in as tens of
// thousands of changes of its row, and a list view repaints the row at each one, its bubble's
// texts drawn again every time (100,000 pieces took minutes to show).
class ChatListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

    // Hands the changes held since the last call to the list, which repaints their rows.
    void applyDataChanges();

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;

private:
    int _firstChanged = -1;
    int _lastChanged = -1;
};
