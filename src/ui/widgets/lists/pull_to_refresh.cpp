/*
 * Turns a downward drag in a watched area, or the refresh key, into refreshRequested, and shows a
 * spinner while the owner reports a refresh. The event filter notes a press in _pulling and
 * _pressAt and judges the release against them. Nothing here starts the spinner by itself: the
 * owner answers the signal with setRefreshing(true) and ends with false.
 */
#include "widgets/lists/pull_to_refresh.h"

#include "widgets/busy_spinner.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>

PullToRefresh::PullToRefresh(QWidget *host, const QColor &colour, int threshold)
    : QObject(host), _host(host), _threshold(threshold), _spinner(new BusySpinner(colour, 28, host)) {
    _spinner->setObjectName(QStringLiteral("refreshIndicator"));
    _spinner->hide();
    auto *shortcut = new QShortcut(QKeySequence::Refresh, host);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // No area is known before the first watch, or once the remembered one is destroyed; the
        // first scroll area found under the host then serves.
        if (!_shownOver && !_pulling)
            _shownOver = _host->findChild<QAbstractScrollArea *>();
        emit refreshRequested();
    });
}

void PullToRefresh::watch(QAbstractScrollArea *area) {
    // A scroll area's mouse events go to its viewport, so the filter sits there, and the property
    // leads back from the viewport to its area.
    area->viewport()->installEventFilter(this);
    area->viewport()->setProperty("pullArea", QVariant::fromValue<QObject *>(area));
    if (!_shownOver)
        _shownOver = area;
}

void PullToRefresh::setRefreshing(bool running) {
    _refreshing = running;
    if (running) {
        _placeIndicator();
        _spinner->show();
        _spinner->raise();
    } else {
        _spinner->hide();
    }
}

void PullToRefresh::_placeIndicator() {
    QWidget *over = _shownOver && _shownOver->isVisible() ? _shownOver.data() : _host;
    // mapTo needs the host to be an ancestor, so watched areas must lie inside it.
    const QPoint top = over->mapTo(_host, QPoint(over->width() / 2, 0));
    _spinner->move(top.x() - _spinner->width() / 2, top.y() + 12);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event) {
    auto *area = qobject_cast<QAbstractScrollArea *>(watched->property("pullArea").value<QObject *>());
    if (!area)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QScrollBar *bar = area->verticalScrollBar();
        if (mouse->button() == Qt::LeftButton && (!bar || bar->value() == bar->minimum())) {
            _pulling = area;
            _pressAt = mouse->position();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (_pulling == area && mouse->button() == Qt::LeftButton) {
            _pulling = nullptr;
            // Only the two end points count, not the path. With a threshold of 80, a press at y 20
            // fires when released at y 100 but not at 99.
            if (mouse->position().y() - _pressAt.y() >= _threshold) {
                _shownOver = area;
                emit refreshRequested();
            }
        }
        break;
    }
    default:
        break;
    }
    // The event is never consumed, so clicks still reach the area.
    return false;
}
