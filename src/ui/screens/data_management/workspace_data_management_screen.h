#pragma once

#include "exporting/open_file_dialog.h"
#include "models/workspace.h"
#include "models/workspace_key.h"
#include "utils/json_utils.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class ActionRow;
class LoadFailureBar;
class QPushButton;
class BusySpinner;
class OverlayDialog;
class QLabel;
class QStackedWidget;

// "数据管理": the export of the current workspace's data to a workspace data file, open to every
// member, and the overwriting import of such a file, offered to the owner of a local workspace
// and to the owner and admins of a server workspace (the server checks its own rights too).
// Before an import the user sees what the file holds and may open the comparison of the file
// with the current workspace.
class WorkspaceDataManagementScreen : public QWidget {
    Q_OBJECT
public:
    // `clock` gives the export's times and the marker of the user's own overwrite.
    explicit WorkspaceDataManagementScreen(QWidget *parent = nullptr, Clock clock = systemClock());

    bool isLoading() const { return _isLoading; }
    const std::optional<Workspace> &currentWorkspace() const { return _currentWorkspace; }
    const std::optional<QString> &userRole() const { return _userRole; }
    // True while an import runs (from reading the file to its result).
    bool isImporting() const { return _importing; }
    // True while an export runs (from reading the current workspace to the closed sheet).
    bool isExporting() const { return _exporting; }

    // The current workspace and the signed-in user's role in it; run once, when the screen opens.
    QCoro::Task<> loadUserRole();
    bool canImportData() const;
    QCoro::Task<> exportWorkspaceData();
    // Picks the file and reads it, or reads `again` (the file whose reading failed) once more.
    QCoro::Task<> importWorkspaceData(std::optional<PickedFile> again = std::nullopt);
    // Pushes the comparison of `file` with the current workspace above `dialog`, which stays
    // open beneath it and is shown again on return.
    void openDataCompareFromImportDialog(OverlayDialog *dialog, std::shared_ptr<const Json> file, const QString &fileName);

private:
    QCoro::Task<> _overwrite(WorkspaceKey workspace, std::shared_ptr<const Json> file);
    void _refresh();

    const Clock _clock;
    bool _isLoading = true;
    bool _importing = false;
    bool _exporting = false;
    std::optional<Workspace> _currentWorkspace;
    std::optional<QString> _userRole;
    // Why the workspace or the role could not be read, until a reading goes through.
    std::optional<QString> _roleFailure;

    QStackedWidget *_pages = nullptr;
    ActionRow *_exportEntry = nullptr;
    ActionRow *_importEntry = nullptr;
    ActionRow *_importRefused = nullptr;
    QPushButton *_roleRetry = nullptr;
    BusySpinner *_reading = nullptr;
    // Why the last file could not be read, with "重试": hidden when the next import starts.
    LoadFailureBar *_importFailure = nullptr;
    std::optional<PickedFile> _failedPick; // the file "重试" reads again; none when picking failed
};
