#pragma once

#include <QString>

// What an input field shows around its text: a caption above it, a hint while it is empty and a
// helper or error line below it. Empty texts are not shown.
struct InputDecoration {
    QString labelText{};
    QString hintText{};
    QString helperText{};
    QString errorText{};
};
