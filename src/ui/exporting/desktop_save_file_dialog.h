#pragma once

#include "exporting/save_file_dialog.h"

// The save dialog of the desktop (QFileDialog), opened over the calling screen in the user's
// documents folder.
class DesktopSaveFileDialog : public SaveFileDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSavePath(QWidget *parent, QString title, QString suggestedName,
                                                       QStringList extensions) override;
};
