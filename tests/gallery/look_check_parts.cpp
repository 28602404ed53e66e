/*
 * Helpers shared by the look check's rules: they name widgets and quote texts for a fault line, do
 * the contrast arithmetic, and tell where a control really draws. A rule asks ruleOn() first and
 * returns at once when its name is in the set that setRuleOff() edits. That set is the only state
 * kept between calls; everything else here is computed afresh from its arguments.
 */
#include "look_check_parts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QStyle>

#include <cmath>

namespace LookCheckParts {

namespace {
// Lives as long as the process, so a rule left out stays out for later checks until
// setRuleOff(name, false) puts it back.
QSet<QString> &rulesOff() {
    static QSet<QString> off;
    return off;
}
} // namespace

bool ruleOn(const char *name) { return !rulesOff().contains(QString::fromLatin1(name)); }

void setRuleOff(const QString &name, bool off) {
    if (off)
        rulesOff().insert(name);
    else
        rulesOff().remove(name);
}

QString where(const QWidget *w) {
    QStringList chain;
    // Climbs from the widget to its window, prepending, so the window comes first. Five links
    // W/A/B/C/D become W/…/B/C/D.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        QString name = QString::fromLatin1(p->metaObject()->className());
        if (!p->objectName().isEmpty())
            name += QLatin1Char('#') + p->objectName();
        chain.prepend(name);
        if (p->isWindow())
            break;
    }
    // The window, and the last three links: enough to find the widget, short enough to read.
    if (chain.size() > 4)
        chain = QStringList{chain.first(), QStringLiteral("…")} + chain.mid(chain.size() - 3);
    return chain.join(QLatin1Char('/'));
}

QString shown(QString text) {
    text.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

// Size and show state only: a widget scrolled out of view or covered by another still counts.
bool visibleOnScreen(const QWidget *w) { return w->isVisible() && w->width() > 0 && w->height() > 0; }

QString withoutMnemonic(QString text) {
    // The doubled mark is parked as \x01 first, or the next step would remove it too: "A && &B"
    // gives "A & B".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

double luminance(const QColor &c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The result is opaque, as the alpha of `below` is ignored: black at half alpha over white gives a
// middle grey.
QColor over(const QColor &top, const QColor &below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    // The order of the colours doesn't matter. Black and white give 1.05 / 0.05 = 21, equal
    // colours 1.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

std::optional<QColor> inkOf(const QImage &image) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = QColor::fromRgba(argb.pixel(x, y));
            // Leaves out soft edges and faint pixels, which would blur the mean.
            if (c.alpha() < 200)
                continue;
            r += c.redF();
            g += c.greenF();
            b += c.blueF();
            ++n;
        }
    // Nothing solid was drawn, so there is no mean to divide out; callers must test the result.
    if (n == 0)
        return std::nullopt;
    return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
}

// A wide label with a short text leaves the rest of its rectangle free.
QRect drawnRect(const QWidget *w) {
    auto *label = qobject_cast<const QLabel *>(w);
    if (!label || label->wordWrap())
        return w->rect();
    const QRect room = label->contentsRect();
    const QSize size = !label->pixmap().isNull() ? label->pixmap().deviceIndependentSize().toSize()
                                                 : label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
    // In the label's own coordinates, and never larger than its contents: a 60 px text aligned
    // right in a 200 px room starts 140 px in.
    return QStyle::alignedRect(label->layoutDirection(), QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                               size.boundedTo(room.size()), room);
}

bool isReadControl(const QWidget *w) {
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w);
}

bool layoutHolds(const QLayout *layout, const QWidget *w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Follows nested layouts but not a held widget's own layout, so a grandchild inside a
        // container isn't found.
        if (item->widget() == w || (item->layout() && layoutHolds(item->layout(), w)))
            return true;
    }
    return false;
}

} // namespace LookCheckParts
