#include "screens/data_compare/data_compare_screen.h"

DataCompareScreen::DataCompareScreen(std::optional<QString> workspaceKey, std::optional<Json> json, std::optional<QString> jsonLabel,
                                     bool run, QWidget *parent)
    : StandInPage(QStringLiteral("数据对比"), parent), initialWorkspaceKey(std::move(workspaceKey)), initialJson(std::move(json)),
      initialJsonLabel(std::move(jsonLabel)), autoRun(run) {
    setObjectName(QStringLiteral("dataCompareScreen"));
}
