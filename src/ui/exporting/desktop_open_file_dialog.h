#pragma once

#include "exporting/open_file_dialog.h"

// The open dialog of the desktop (QFileDialog, opened with open() over the calling screen in
// the user's documents folder). It hands back the path; the caller reads the file.
class DesktopOpenFileDialog : public OpenFileDialog {
public:
    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *parent, QString title, QStringList extensions) override;
};
