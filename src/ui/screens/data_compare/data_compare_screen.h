#pragma once

#include "compare/comparison_selection.h"
#include "models/workspace.h"
#include "utils/background_work.h"
#include "utils/json_utils.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class BusyButton;
class BusySpinner;
class CompareReportView;
class LoadFailureBar;
class QLabel;
class QPushButton;
class QToolButton;

// "数据对比": two data sources side by side, each a listed workspace (local or server) or a
// workspace data file read from disk, compared over the nine business tables. The screen only
// reads; nothing it does writes to a workspace, the database or a file.
//
// Opened from the route and the feature tools without initial data; from the import dialog and
// the backup list with the current workspace's key, a data file and `autoRun`, which starts the
// comparison by itself once, after the first frame, when the key is listed.
class DataCompareScreen : public QWidget {
    Q_OBJECT
public:
    DataCompareScreen(std::optional<QString> initialWorkspaceKey = std::nullopt, std::optional<Json> initialJson = std::nullopt,
                      std::optional<QString> initialJsonLabel = std::nullopt, bool autoRun = false, QWidget *parent = nullptr,
                      Clock clock = systemClock());
    // Stops a comparison still being computed.
    ~DataCompareScreen() override;

    const std::optional<QString> initialWorkspaceKey;
    // The screen's own copy of the data file it was opened with, shared with the side that
    // shows it and never changed.
    const std::shared_ptr<const Json> initialJson;
    const std::optional<QString> initialJsonLabel;
    const bool autoRun;

    const SourceSelection &left() const { return _left; }
    const SourceSelection &right() const { return _right; }
    const QList<Workspace> &workspaces() const { return _workspaces; }
    bool isLoadingWorkspaces() const { return _loadingWorkspaces; }
    bool isRunning() const { return _running; }
    // The last comparison's report (Part of the difference engine), or none.
    const std::optional<Json> &report() const { return _report; }

    // Loads and sorts the workspace list (the user's local workspaces when the server's list
    // cannot be had, under a line that says why with "重试"), then applies the initial data or
    // the default selections.
    QCoro::Task<> loadWorkspaces();
    // Resolves both sides, compares them off the UI thread and keeps the report; a failure
    // shows "对比失败：" and its text form.
    QCoro::Task<> runCompare();
    QCoro::Task<> pickJsonFile(bool isLeft);
    QCoro::Task<> showWorkspacePicker(bool isLeft);
    void updateSource(bool isLeft, SourceSelection selection);
    void swapSources();

signals:
    // After every change of what the screen shows (sides, list, running, report).
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct SideWidgets {
        QPushButton *wsType = nullptr;
        QPushButton *jsonType = nullptr;
        QWidget *workspacePicker = nullptr;
        QPushButton *workspaceButton = nullptr;
        QLabel *workspaceName = nullptr;
        QLabel *storageBadge = nullptr;
        QWidget *jsonPicker = nullptr;
        QPushButton *jsonButton = nullptr;
        QLabel *jsonLabel = nullptr;
    };

    QWidget *_buildInfoCard(QWidget *parent);
    QWidget *_buildSourceCard(QWidget *parent, bool isLeft, const QString &title);
    QPushButton *_buildSourceTypeButton(QWidget *parent, const QString &text, const char *name);
    QWidget *_buildWorkspacePicker(QWidget *parent, bool isLeft);
    QWidget *_buildJsonPicker(QWidget *parent, bool isLeft);
    void _refresh();
    // Keeps `report` (or none) and shows it.
    void _setReport(std::optional<Json> report);
    void _refreshSide(SideWidgets &widgets, const SourceSelection &selection);
    SourceSelection &_side(bool isLeft) { return isLeft ? _left : _right; }
    // The error snack bar of a failure: `prefix` and the failure's text form.
    void _showFailure(const QString &prefix, const std::exception &failure);
    // Switches a busy flag off and shows the state.
    void _clearFlag(bool &flag);
    // Runs `action` once the first frame has been drawn (at once, queued, when it has been).
    void _afterFirstFrame(std::function<void()> action);

    const Clock _clock;
    QList<Workspace> _workspaces;
    QHash<QString, Workspace> _workspaceMap;
    SourceSelection _left;
    SourceSelection _right;
    bool _loadingWorkspaces = false;
    // Why the server's workspace list could not be read when the list holds the local ones only.
    std::optional<QString> _serverFailure;
    bool _running = false;
    std::optional<Json> _report;
    CancelFlag _cancel;
    bool _shown = false;
    bool _firstFrameDrawn = false;
    QList<std::function<void()>> _afterFrame;

    SideWidgets _leftWidgets;
    SideWidgets _rightWidgets;
    QToolButton *_swapButton = nullptr;
    LoadFailureBar *_serverListFailure = nullptr;
    // Why the last comparison could not read its sources, with "重试": shown until the next run.
    LoadFailureBar *_compareFailure = nullptr;
    BusySpinner *_spinner = nullptr;
    BusyButton *_runButton = nullptr;
    CompareReportView *_reportView = nullptr;
};
