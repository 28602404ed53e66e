/*
 * Gives each display mode a fixed text; a value outside the enum, possible through a cast, gives a
 * null string.
 */
#include "books/field_display_mode.h"

QString toString(FieldDisplayMode mode) {
    switch (mode) {
    case FieldDisplayMode::original:
        return QStringLiteral("FieldDisplayMode.original");
    case FieldDisplayMode::chineseOnly:
        return QStringLiteral("FieldDisplayMode.chineseOnly");
    case FieldDisplayMode::chineseWithEnglish:
        return QStringLiteral("FieldDisplayMode.chineseWithEnglish");
    }
    return QString();
}
