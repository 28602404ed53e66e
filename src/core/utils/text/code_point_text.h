#pragma once

// Lengths and cuts of texts counted in code points, not UTF-16 units: a character outside the
// Basic Multilingual Plane (an emoji, a rare ideograph) is one character and is never split.

#include <QString>

// The number of code points; a valid surrogate pair counts once, an unpaired surrogate once.
qsizetype codePointCount(const QString &text);

// The first `count` code points of `text` (all of it when it has no more).
QString codePointPrefix(const QString &text, qsizetype count);

// How many code points of a value a note or refusal quotes: enough to recognise the value,
// while a field of megabytes never makes megabytes of words.
inline constexpr qsizetype quotedCodePoints = 50;

// A value as words quote it: the whole text when it has at most `quotedCodePoints` code points,
// else its first `quotedCodePoints` followed by "…".
QString quotedPrefix(const QString &text);
