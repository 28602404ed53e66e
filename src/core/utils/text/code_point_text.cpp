#include "utils/text/code_point_text.h"

namespace {
// The UTF-16 length of the code point that starts at `i`.
qsizetype unitsAt(const QString &text, qsizetype i) {
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}
} // namespace

qsizetype codePointCount(const QString &text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i += unitsAt(text, i))
        ++count;
    return count;
}

QString codePointPrefix(const QString &text, qsizetype count) {
    qsizetype i = 0;
    for (qsizetype taken = 0; taken < count && i < text.size(); ++taken)
        i += unitsAt(text, i);
    return text.left(i);
}

QString quotedPrefix(const QString &text) {
    // Only the quoted part is walked: a value of megabytes costs no more than a short one.
    const QString head = codePointPrefix(text, quotedCodePoints);
    return head.size() == text.size() ? text : head + QStringLiteral("…");
}
