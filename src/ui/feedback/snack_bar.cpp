#include "feedback/snack_bar.h"

#include "services/app_style_service.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

namespace {
double gDurationScale = 1.0;
constexpr int kFloatingSideMargin = 15;
constexpr int kFloatingBottomMargin = 10;
// Space left between the bar and a control it keeps clear of.
constexpr int kClearanceGap = 8;
constexpr const char *kKeepClearProperty = "keepClearOfSnackBar";
} // namespace

void SnackBar::keepClear(QWidget *control) { control->setProperty(kKeepClearProperty, true); }

QList<QWidget *> SnackBar::_keptClear() const {
    QList<QWidget *> controls;
    const auto children = parentWidget()->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (w->property(kKeepClearProperty).toBool())
            controls.append(w);
    return controls;
}

void SnackBar::setDurationScaleForTests(double scale) { gDurationScale = scale; }

SnackBar *SnackBar::current(QWidget *window) {
    if (!window)
        return nullptr;
    const auto bars = window->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : bars) {
        if (bar->isVisible())
            return bar;
    }
    return nullptr;
}

SnackBar *SnackBar::showOver(QWidget *window, const QString &message, const QColor &background,
                             std::chrono::milliseconds duration) {
    if (!window)
        return nullptr;
    // One bar at a time: the bars already there go at once.
    const auto old = window->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : old)
        delete bar;
    auto *bar = new SnackBar(window, message, background, duration);
    bar->show();
    bar->raise();
    return bar;
}

SnackBar::SnackBar(QWidget *window, const QString &message, const QColor &background,
                   std::chrono::milliseconds duration)
    : QFrame(window), _message(message), _background(background), _duration(duration), _text(new QLabel(this)),
      _timer(new QTimer(this)) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    const AppTheme::SnackBar theme = AppStyleService::instance().getCurrentTheme().snackBar;
    _floating = theme.floating;
    const int radius = _floating ? qMax(0, theme.radius >= 0 ? theme.radius : 4) : 0;
    setStyleSheet(QStringLiteral("SnackBar { background-color: %1; border-radius: %2px; border: none; }"
                                 "QLabel { color: white; font-size: 14px; background: transparent; }")
                      .arg(_background.name(QColor::HexArgb))
                      .arg(radius));

    _text->setObjectName(QStringLiteral("snackBarText"));
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setText(message);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(_text);

    window->installEventFilter(this);
    // A kept-clear control moves on its own (its page lays it out after the window's resize).
    for (QWidget *control : _keptClear())
        control->installEventFilter(this);
    _place();

    _timer->setSingleShot(true);
    const auto scaled = qMax<qint64>(1, qRound64(double(_duration.count()) * gDurationScale));
    connect(_timer, &QTimer::timeout, this, &SnackBar::dismiss);
    _timer->start(std::chrono::milliseconds(scaled));
}

void SnackBar::dismiss() {
    _timer->stop();
    hide();
    deleteLater();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    // Moved once the page's reparenting is over: the page is still being laid out now.
    if (watched == parentWidget() && type == QEvent::ParentChange)
        QMetaObject::invokeMethod(this, &SnackBar::_followPage, Qt::QueuedConnection);
    if (watched == parentWidget() ? type == QEvent::Resize
                                  : type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
                                        type == QEvent::Hide)
        _place();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::_followPage() {
    QWidget *page = parentWidget();
    if (page->isWindow() || !_timer->isActive())
        return; // still a window of its own (a dialog moved to another owner, say), or dismissed
    QWidget *window = page->window();
    page->removeEventFilter(this);
    const auto there = window->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : there)
        delete bar;
    setParent(window);
    window->installEventFilter(this);
    for (QWidget *control : _keptClear())
        control->installEventFilter(this);
    _place();
    show();
    raise();
    _timer->start(); // its whole duration, now that it can be seen
}

void SnackBar::_place() {
    QWidget *window = parentWidget();
    const int side = _floating ? kFloatingSideMargin : 0;
    const int bottom = _floating ? kFloatingBottomMargin : 0;
    const QList<QWidget *> controls = _keptClear();
    int right = window->width() - side; // one past the bar's last column
    QList<QRect> scrollBars; // the drawn part of each, in the window
    for (const QScrollBar *bar : window->findChildren<QScrollBar *>())
        if (bar->isVisible() && bar->orientation() == Qt::Vertical && bar->maximum() > 0)
            scrollBars << bar->visibleRegion().boundingRect().translated(bar->mapTo(window, QPoint(0, 0)));
    int height = 0;
    // A narrower bar may wrap to more lines and so reach up to another control: settle in a
    // few rounds.
    for (int round = 0; round < 3; ++round) {
        const int width = qMax(0, right - side);
        height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
        const QRect band(0, window->height() - bottom - height, window->width(), height);
        int narrowed = right;
        for (const QWidget *control : controls) {
            if (!control->isVisible())
                continue;
            const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
            if (r.intersects(band) && r.left() - kClearanceGap > side)
                narrowed = qMin(narrowed, r.left() - kClearanceGap);
        }
        // A list's scroll bar at the window's edge stays in sight and in reach: the bar ends
        // just before it.
        for (const QRect &r : scrollBars)
            if (r.intersects(band) && r.left() > side)
                narrowed = qMin(narrowed, r.left());
        if (narrowed == right)
            break;
        right = narrowed;
    }
    setGeometry(side, window->height() - bottom - height, qMax(0, right - side), height);
}
