/*
 * Asks for a save path without blocking: opens a file dialog, suspends the coroutine until it
 * finishes, and returns the chosen path or none.
 */
#include "export/desktop_save_file_dialog.h"

#include "app/dialog_waiter.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

QCoro::Task<std::optional<QString>> DesktopSaveFileDialog::chooseSavePath(QWidget *parent, QString title,
                                                                          QString suggestedName,
                                                                          QStringList extensions) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    QStringList filters;
    // "xlsx" becomes the filter "XLSX (*.xlsx)".
    for (const QString &extension : extensions)
        filters.append(QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension));
    dialog->setNameFilters(filters);
    // Completes a file name typed without a suffix.
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    dialog->open();

    const int result = co_await DialogWaiter::finished(dialog);
    // The dialog may have been deleted during the wait, for instance with its parent; the QPointer
    // is then null.
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    // A cancelled dialog can still report a selected file, so the result code is checked as well.
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}
