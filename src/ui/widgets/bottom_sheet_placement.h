#pragma once

class QWidget;

// Lays `sheet` (a top-level popup) across the bottom of `window`: as wide as the window, as
// high as the sheet needs (at most the window's height), its bottom on the window's bottom.
void placeAcrossBottom(QWidget *sheet, QWidget *window);
