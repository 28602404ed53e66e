#pragma once

#include <QString>

// The style sheet of an outlined text field (a grey outline, green when focused, red while the
// field's "invalid" property is true), for forms whose fields must stand out whatever the
// visual style.
inline QString outlinedFieldStyle() {
    return QStringLiteral(
        "QLineEdit { background-color: white; border: 1px solid #BDBDBD; border-radius: 8px; padding: 8px 10px;"
        " font-size: 15px; color: #212121; }"
        "QLineEdit:focus { border: 2px solid #4CAF50; padding: 7px 9px; }"
        "QLineEdit:disabled { background-color: #FAFAFA; color: #9E9E9E; border-color: #E0E0E0; }"
        "QLineEdit[invalid=\"true\"] { border: 1px solid #D32F2F; }"
        "QLineEdit[invalid=\"true\"]:focus { border: 2px solid #D32F2F; padding: 7px 9px; }");
}
