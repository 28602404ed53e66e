#pragma once

#include <QString>

// How record field names are shown: as they stand, by their Chinese label, or both.
enum class FieldDisplayMode {
    original = 0,
    chineseOnly = 1,
    chineseWithEnglish = 2,
};

// "FieldDisplayMode.original", "FieldDisplayMode.chineseOnly", "FieldDisplayMode.chineseWithEnglish".
QString toString(FieldDisplayMode mode);
