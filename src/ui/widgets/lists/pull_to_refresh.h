#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPointF>

class BusySpinner;
class QAbstractScrollArea;
class QWidget;

// Pull-to-refresh for scrolling areas (Qt Widgets has none): a drag with the left button that
// starts while the area is scrolled to its top and pulls down past `threshold` pixels asks for
// a refresh when it is let go. `QKeySequence::Refresh` (F5) anywhere in `host` asks as well.
// While the owner reports the refresh running (`setRefreshing`), a spinner turns at the top
// of the area that was pulled.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    PullToRefresh(QWidget *host, const QColor &colour, int threshold = 80);

    // Lets `area` be pulled; an area that does not scroll is always at its top.
    void watch(QAbstractScrollArea *area);
    void setRefreshing(bool running);
    bool isRefreshing() const { return _refreshing; }
    BusySpinner *indicator() const { return _spinner; }

signals:
    void refreshRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _placeIndicator();

    QWidget *_host;
    int _threshold;
    BusySpinner *_spinner;
    QPointer<QAbstractScrollArea> _shownOver;
    QPointer<QAbstractScrollArea> _pulling;
    QPointF _pressAt;
    bool _refreshing = false;
};
