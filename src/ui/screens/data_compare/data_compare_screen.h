#pragma once

#include "utils/json_utils.h"
#include "widgets/stand_in_page.h"

#include <optional>

// The comparison of two data sources, until the data-safety screens come: it keeps what it
// was opened with and compares nothing.
class DataCompareScreen : public StandInPage {
    Q_OBJECT
public:
    DataCompareScreen(std::optional<QString> initialWorkspaceKey = std::nullopt, std::optional<Json> initialJson = std::nullopt,
                      std::optional<QString> initialJsonLabel = std::nullopt, bool autoRun = false, QWidget *parent = nullptr);

    const std::optional<QString> initialWorkspaceKey;
    const std::optional<Json> initialJson;
    const std::optional<QString> initialJsonLabel;
    const bool autoRun;
};
