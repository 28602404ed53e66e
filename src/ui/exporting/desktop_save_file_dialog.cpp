/*
 * Sets up a QFileDialog for saving and leaves running it, and its deletion, to runFileDialog().
 * Only a path is chosen here; no file is written.
 */
#include "exporting/desktop_save_file_dialog.h"

#include "exporting/file_dialog_run.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

QCoro::Task<std::optional<QString>> DesktopSaveFileDialog::chooseSavePath(QWidget *parent, QString title,
                                                                          QString suggestedName,
                                                                          QStringList extensions) {
    auto *dialog = new QFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Comes after setDirectory(), so the bare name is preselected in the documents folder.
    dialog->selectFile(suggestedName);
    // With "csv" first in the list, a typed "report" comes back as "report.csv".
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    co_return co_await runFileDialog(dialog, extensions);
}
