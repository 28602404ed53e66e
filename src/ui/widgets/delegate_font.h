#pragma once

#include <QFont>

// `base` at `pixels` size and `weight`: the fonts a painting delegate draws with.
inline QFont sizedFont(QFont base, int pixels, QFont::Weight weight = QFont::Normal) {
    base.setPixelSize(pixels);
    base.setWeight(weight);
    return base;
}
