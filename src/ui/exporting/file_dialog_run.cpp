#include "exporting/file_dialog_run.h"

#include "feedback/dialog_waiter.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>

namespace {

// Qt's own file dialog opens small, whatever the window, and cuts its date column to
// "2026/1… 13:12": it takes a good share of the window over it, and the whole date.
void sizeFileDialog(QFileDialog *dialog) {
    if (QWidget *window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
        const QSize room = window->size();
        const QSize wanted(qMax(640, room.width() * 3 / 4), qMax(420, room.height() * 3 / 4));
        dialog->resize(wanted.boundedTo(room));
    }
    for (auto *tree : dialog->findChildren<QTreeView *>()) {
        QHeaderView *header = tree->header();
        if (header->count() < 4)
            continue;
        // The longest date the list shows: a two-digit month and day, afternoon.
        const QString widest = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
        const int date = tree->fontMetrics().horizontalAdvance(widest) + 24;
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->resizeSection(3, qMax(header->sectionSize(3), date));
    }
}

} // namespace

QCoro::Task<std::optional<QString>> runFileDialog(QFileDialog *opened, QStringList extensions) {
    QPointer<QFileDialog> dialog = opened;
    QStringList filters;
    for (const QString &extension : extensions)
        filters.append(QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension));
    dialog->setNameFilters(filters);
    sizeFileDialog(dialog);
    dialog->open();

    const int result = co_await DialogWaiter::finished(dialog);
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}
