/*
 * Builds a column of choice buttons and reports which one was pressed. choose() creates the sheet
 * and hands it to showAndTake, which shows it, waits for it to close and then reads chosen(). A
 * row's click stores its index and accepts; the cancel button rejects and leaves the index empty.
 */
#include "exporting/export_sheet.h"

#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "widgets/dialogs/bottom_sheet_placement.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExportSheet::ExportSheet(QWidget *context, const QString &objectName, const QString &title, const QList<Row> &rows)
    : OverlayDialog(context, true) {
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("sheetTitle"));
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setPointSize(18);
        font.setBold(true);
        heading->setFont(font);
        heading->setContentsMargins(16, 8, 16, 8);
        layout->addWidget(heading);
    }
    QList<QWidget *> chain;
    for (int i = 0; i < rows.size(); ++i) {
        auto *button = new QPushButton(rows.at(i).icon, rows.at(i).text, this);
        button->setObjectName(rows.at(i).objectName);
        button->setFlat(true);
        button->setIconSize(QSize(24, 24));
        // Push buttons in a dialog are auto-default otherwise, and Enter could then press a row
        // the user had not picked.
        button->setAutoDefault(false);
        ComponentStyles::setRole(button, "sheetRow");
        // The index is captured by value because i changes as the loop runs, and stored before
        // accept(), since closing wakes the coroutine that reads it.
        connect(button, &QPushButton::clicked, this, [this, i] {
            _chosen = i;
            accept();
        });
        layout->addWidget(button);
    }
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    ComponentStyles::setRole(cancel, "sheetCancelRow");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);
}

QSize ExportSheet::maximumSizeFor(const QSize &windowSize) const {
    // Leaves 24 pixels of the window's height free but never drops below 200: a window 600 high
    // allows 576, one 210 high still 200.
    return QSize(windowSize.width(), qMax(200, windowSize.height() - 24));
}

QPoint ExportSheet::topLeftOver(const QRect &window, const QSize &size) const { return bottomSheetTopLeft(window, size); }

QCoro::Task<std::optional<int>> ExportSheet::choose(QWidget *context, QString objectName, QString title,
                                                    QList<Row> rows) {
    // A sheet destroyed with its window chooses nothing.
    co_return co_await showAndTake(new ExportSheet(context, objectName, title, rows),
                                   [](ExportSheet &sheet) { return sheet.chosen(); });
}
