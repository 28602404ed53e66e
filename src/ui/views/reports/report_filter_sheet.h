#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

// The sheet "筛选与刷新" of a report, over the bottom of its window: the heading with
// "刷新数据" at its right, a divider, one entry per action (an icon, a text, an optional second
// line and, for those that open a dialog, a forward chevron) and, while a filter is set, the
// full-width button "清除所有筛选条件". Any of them closes the sheet and names itself in
// `chosen()`; a close in any other way leaves it empty.
class ReportFilterSheet : public OverlayDialog {
    Q_OBJECT
public:
    struct Entry {
        QString name; // the object name, and what `chosen()` gives
        QIcon icon;
        QString text;
        QString subtitle;
        bool chevron = true;
    };

    static constexpr const char *kRefresh = "refreshButton";
    static constexpr const char *kClearAll = "clearAllButton";

    ReportFilterSheet(QWidget *context, const QColor &accent, const QList<Entry> &entries, bool showClearAll);

    QString chosen() const { return _chosen; }

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    QPoint topLeftOver(const QRect &window, const QSize &size) const override;

private:
    void _choose(const QString &name);

    QString _chosen;
};
