#pragma once

#include <QIcon>

// The icons of the export sheets, drawn on the spot so no icon files are needed.
namespace ExportIcons {
QIcon table();  // blue grid
QIcon pdf();    // red page marked PDF
QIcon folder(); // grey folder
QIcon share();  // grey share mark
} // namespace ExportIcons
