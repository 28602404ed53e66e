#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// A small choice sheet laid over the bottom of the calling screen's window, which is dimmed
// behind it as behind every sheet: an optional title, one row per choice in one column, and
// "取消" ("cancelButton") last; only as high as its content. Choosing a row closes the sheet;
// closing it otherwise ("取消", Escape, a press outside) chooses nothing.
class ExportSheet : public OverlayDialog {
    Q_OBJECT
public:
    struct Row {
        QString objectName;
        QIcon icon;
        QString text;
    };

    ExportSheet(QWidget *context, const QString &objectName, const QString &title, const QList<Row> &rows);

    // Opens the sheet and hands back the index of the chosen row, or none. Completes when the
    // sheet closes.
    static QCoro::Task<std::optional<int>> choose(QWidget *context, QString objectName, QString title, QList<Row> rows);

    std::optional<int> chosen() const { return _chosen; }

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    QPoint topLeftOver(const QRect &window, const QSize &size) const override;

private:
    std::optional<int> _chosen;
};
