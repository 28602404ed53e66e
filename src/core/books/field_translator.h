#pragma once

// Chinese labels of record field names, for the record and entity detail dialogs and the
// audit-log screens. The display mode is one process-wide setting, used on the UI thread only.

#include "books/field_display_mode.h"

#include <QString>

class FieldTranslator {
public:
    // The name as the current display mode shows it: unchanged; the label (or the name when
    // there is none); or label + "（" + name + "）" (the name alone when there is no label).
    static QString translate(const QString &fieldName);
    // The label of the name, or the name itself when it has none, whatever the mode.
    static QString getChineseName(const QString &fieldName);

    static void setDisplayMode(FieldDisplayMode mode);
    static FieldDisplayMode displayMode();

private:
    // The label of an exactly matching name (case matters), or a null text.
    static QString _label(const QString &fieldName);

    static FieldDisplayMode _currentMode;
};
