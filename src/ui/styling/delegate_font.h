#pragma once

#include <QFont>
#include <QStringList>

// `base` at `pixels` size and `weight`: the fonts a painting delegate draws with.
inline QFont sizedFont(QFont base, int pixels, QFont::Weight weight = QFont::Normal) {
    base.setPixelSize(pixels);
    base.setWeight(weight);
    return base;
}

// At most `maxLines` lines of `text` wrapped at `width`, the last one ending in "…" when cut.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines);
