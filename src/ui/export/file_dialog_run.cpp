/*
 * Runs a prepared QFileDialog without blocking and yields the first selected path, or none if it
 * was cancelled, destroyed meanwhile or left without a selection. It takes over the dialog and
 * schedules its deletion, so callers must not use it afterwards.
 */
#include "export/file_dialog_run.h"

#include "app/dialog_waiter.h"

#include <QFileDialog>
#include <QPointer>

QCoro::Task<std::optional<QString>> runFileDialog(QFileDialog *opened, QStringList extensions) {
    QPointer<QFileDialog> dialog = opened;
    QStringList filters;
    // "csv" becomes the filter "CSV (*.csv)".
    for (const QString &extension : extensions)
        filters.append(QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension));
    dialog->setNameFilters(filters);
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
