#pragma once

#include <QString>

// A tooltip that shows `text` exactly as written. Qt renders a tooltip as markup whenever the
// text looks like markup, so a name such as "<b>x</b>" would lose its tags: the text goes in
// escaped, inside an explicit rich-text wrapper. Empty stays empty (no tooltip).
inline QString plainToolTip(const QString &text) {
    if (text.isEmpty())
        return {};
    return QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped());
}
