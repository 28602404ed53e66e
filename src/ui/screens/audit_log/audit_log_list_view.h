#pragma once

#include <QListView>

// The list of the audit-log screen: a list view that says when it has laid its rows out, so
// that the screen can see whether the trailing loading row has come into view (a view lays
// rows out later than the model changes, and only then knows where they are).
class AuditLogListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

    void doItemsLayout() override;

signals:
    void laidOut();
};
