#pragma once

#include "utils/json_utils.h"

#include <QCoroTask>

class QWidget;

// The data management screen's export of the current workspace: every record of the nine
// tables into a workspace data file with an "exportInfo" header, handed to the save-or-share
// sheet. Missing context (no user, no workspace, an unreadable workspace) stops with a snack
// bar before anything is read; any later failure closes the progress dialog and shows
// "导出失败: " with the failure's text form. Open to every member of the workspace, whatever
// the role. `context` is the screen; the clock gives "exportTime" and the file name's stamp.
// Never throws.
QCoro::Task<> exportWorkspaceData(QWidget *context, Clock clock = systemClock());
