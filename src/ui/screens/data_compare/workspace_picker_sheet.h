#pragma once

#include "models/workspace.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QListView;
class QPainter;

// The storage badge of a workspace: "云端" in white on gold for "server", "本地" in white on
// blue for any other storage type.
namespace StorageBadge {
QString text(const QString &storageType);
QColor colour(const QString &storageType);
// Gives `label` the badge's text and look.
void apply(QLabel *label, const QString &storageType);
// Paints the badge with its top-left at `topLeft`; returns its width.
int paint(QPainter *painter, QPoint topLeft, const QString &storageType, const QFont &font);
} // namespace StorageBadge

// The workspaces of the picker sheet, in the order given; the one whose key was selected when
// the sheet opened is outlined.
class WorkspacePickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { storageTypeRole = Qt::UserRole + 1, keyRole, selectedRole };

    explicit WorkspacePickerModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setWorkspaces(QList<Workspace> workspaces, std::optional<QString> selectedKey);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Workspace> _workspaces;
    std::optional<QString> _selectedKey;
};

// The bottom sheet "选择 WS": the workspace list as cards (briefcase icon, the name in bold on
// at most two lines, the storage badge), or "加载中..." while the list loads and "暂无可用 WS"
// when it is empty. A tap closes it with that workspace's key; a press outside or Escape closes
// it without one. A list of thousands of workspaces is rows of one view, not widgets.
class WorkspacePickerSheet : public OverlayDialog {
    Q_OBJECT
public:
    WorkspacePickerSheet(QWidget *context, const QList<Workspace> &workspaces, std::optional<QString> selectedKey,
                         bool loading);

    // The key of the workspace tapped, or none.
    std::optional<QString> pickedKey() const { return _picked; }
    WorkspacePickerModel *model() const { return _model; }

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;
    QPoint topLeftOver(const QRect &window, const QSize &size) const override;

private:
    WorkspacePickerModel *_model;
    QListView *_list;
    QLabel *_empty;
    std::optional<QString> _picked;
};
