#pragma once

// Lengths and cuts of texts counted in code points, not UTF-16 units: a character outside the
// Basic Multilingual Plane (an emoji, a rare ideograph) is one character and is never split.

#include <QString>

// The number of code points; a valid surrogate pair counts once, an unpaired surrogate once.
qsizetype codePointCount(const QString &text);

// The first `count` code points of `text` (all of it when it has no more).
QString codePointPrefix(const QString &text, qsizetype count);
