#pragma once

#include "backup/workspace_import_file.h"
#include "widgets/dialogs/overlay_dialog.h"

class QPushButton;

// "确认导入（覆盖）数据": what the picked file holds (its header and its row counts), the
// warnings, and "确认覆盖" (accepted) or "取消" (rejected); a press outside or Escape closes it
// without a result. "差异详情" asks for the comparison of the file with the current workspace
// (`compareRequested`); the dialog stays open beneath it.
class ImportConfirmDialog : public OverlayDialog {
    Q_OBJECT
public:
    ImportConfirmDialog(QWidget *context, const WorkspaceImportFile::Summary &summary);

signals:
    void compareRequested();

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    QWidget *_buildBackupInfo(QWidget *parent, const WorkspaceImportFile::Summary &summary);
    QWidget *_buildCounts(QWidget *parent, const WorkspaceImportFile::Summary &summary);
    QWidget *_buildWarning(QWidget *parent, const WorkspaceImportFile::Summary &summary);

    QWidget *_title = nullptr;
    QWidget *_body = nullptr;
    QWidget *_buttons = nullptr;
};
