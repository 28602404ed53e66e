/*
 * Feeds lists through the single-text call, which keeps the first copy of each distinct non-empty
 * text in a growing set.
 */
#include "utils/text/shared_texts.h"

QString SharedTexts::operator()(const QString &text) {
    if (text.isEmpty())
        return text; // keeps a null text null
    const auto found = _texts.constFind(text);
    if (found != _texts.cend())
        return *found;
    _texts.insert(text);
    return text;
}

QStringList SharedTexts::operator()(QStringList texts) {
    for (QString &text : texts)
        text = (*this)(text);
    return texts;
}
