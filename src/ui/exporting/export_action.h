#pragma once

// What the user does with an export file once its format is chosen.
enum class ExportAction {
    saveToLocal = 0,
    share = 1,
};
