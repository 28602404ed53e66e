/*
 * Runs each newline-separated paragraph through its own QTextLayout, then trims the collected
 * lines to the limit.
 */
#include "styling/delegate_font.h"

#include <QFontMetrics>
#include <QTextLayout>

// At most `maxLines` lines of `text` wrapped at `width`, the last one ending in "…" when cut.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines) {
    QStringList lines;
    const QFontMetrics fm(font);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Setting the width is what breaks the line, so the start and length are read after
            // it.
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines << QString();
    }
    if (lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        // A wrapped line already fits the width, so without the added characters elidedText would
        // return it unchanged.
        lines.last() = fm.elidedText(lines.last() + QStringLiteral("……"), Qt::ElideRight, width);
    }
    return lines;
}
