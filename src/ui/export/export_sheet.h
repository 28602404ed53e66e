#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// A small choice sheet laid over the bottom of the calling screen's window: an optional title
// and one row per choice, in one column, only as high as its content. Choosing a row closes the
// sheet; closing it otherwise (Esc, a click outside) chooses nothing.
class ExportSheet : public QDialog {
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
    void showEvent(QShowEvent *event) override;

private:
    std::optional<int> _chosen;
};
