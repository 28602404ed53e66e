/*
 * Lets the user pick one existing file and returns its name and path, and keeps the process-wide
 * dialog object behind OpenFileDialog::current(). That object is made on first use; the test
 * functions replace it through the same static slot.
 */
#include "exporting/desktop_open_file_dialog.h"

#include "exporting/file_dialog_run.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
std::shared_ptr<OpenFileDialog> &installed() {
    static std::shared_ptr<OpenFileDialog> dialog = std::make_shared<DesktopOpenFileDialog>();
    return dialog;
}
} // namespace

OpenFileDialog &OpenFileDialog::current() { return *installed(); }

// `dialog` must not be null, as current() dereferences it. A reference taken from current()
// earlier does not keep the replaced object alive.
void OpenFileDialog::setForTests(std::shared_ptr<OpenFileDialog> dialog) { installed() = std::move(dialog); }

void OpenFileDialog::resetForTests() { installed() = std::make_shared<DesktopOpenFileDialog>(); }

QCoro::Task<std::optional<PickedFile>> DesktopOpenFileDialog::pickFile(QWidget *parent, QString title,
                                                                       QStringList extensions) {
    auto *dialog = new QFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const std::optional<QString> path = co_await runFileDialog(dialog, extensions);
    if (!path)
        co_return std::nullopt;
    // For "/tmp/a.json" the name is "a.json"; the middle field stays empty because nothing is read
    // here.
    co_return PickedFile{QFileInfo(*path).fileName(), std::nullopt, *path};
}
