#include "app/window_placement.h"

#include <QString>
#include <QWidget>
#include <QStringList>

namespace WindowPlacement {

QRect firstStart(const QRect &available, const QMargins &frame) {
    const QSize wanted = kPreferredClientSize.grownBy(frame).boundedTo(available.size());
    QRect out(QPoint(0, 0), wanted);
    out.moveCenter(available.center());
    return out;
}

QRect fitInside(const QRect &remembered, const QRect &available, const QMargins &frame, const QSize &leastClient) {
    if (remembered.isEmpty() || available.isEmpty())
        return firstStart(available, frame);
    // Smaller than the window can be is no size the user left it at (a damaged or hand-edited
    // preference): Qt would open it at its bare minimum, and that would be remembered again.
    const QSize client = remembered.marginsRemoved(frame).size();
    if (client.width() < leastClient.width() || client.height() < leastClient.height())
        return firstStart(available, frame);
    QRect out(remembered.topLeft(), remembered.size().boundedTo(available.size()));
    if (out.right() > available.right())
        out.moveRight(available.right());
    if (out.bottom() > available.bottom())
        out.moveBottom(available.bottom());
    if (out.left() < available.left())
        out.moveLeft(available.left());
    if (out.top() < available.top())
        out.moveTop(available.top());
    return out;
}

QString toText(const QRect &frame) {
    return QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QRect fromText(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    // No screen is anywhere near the largest size a widget may take; a number beyond it is a
    // damaged preference, and QRect's right and bottom edges (x + width - 1) must not overflow.
    constexpr int kLargest = QWIDGETSIZE_MAX;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok, 10);
        if (!ok || values[i] > kLargest || values[i] < -kLargest)
            return {};
    }
    if (values[2] <= 0 || values[3] <= 0)
        return {};
    return QRect(values[0], values[1], values[2], values[3]);
}

QString marginsToText(const QMargins &margins) {
    return QStringLiteral("%1,%2,%3,%4").arg(margins.left()).arg(margins.top()).arg(margins.right()).arg(margins.bottom());
}

std::optional<QMargins> marginsFromText(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    // A title bar or border wider than this is no frame a window manager draws.
    constexpr int kWidest = 200;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok, 10);
        if (!ok || values[i] < 0 || values[i] > kWidest)
            return std::nullopt;
    }
    return QMargins(values[0], values[1], values[2], values[3]);
}

} // namespace WindowPlacement
