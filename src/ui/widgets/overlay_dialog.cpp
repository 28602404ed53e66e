/*
 * Shows a frameless rounded dialog centred over its window, with a scrim covering the window
 * behind it. showOverWindow() sizes and places the dialog, puts up the scrim, installs an
 * application-wide event filter and puts the dialog on top of a shared list of open ones. While it
 * is on top, the filter swallows presses outside it and, if the dialog is dismissible, closes it.
 * done() undoes all of this before the base class reports the result.
 */
#include "widgets/overlay_dialog.h"

#include "app/component_styles.h"
#include "app/page_guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace {
constexpr int kRadius = 16;

// The overlay dialogs open now, the last opened on top. Only the top one takes presses
// outside itself; the ones beneath leave the top one alone.
QList<QPointer<OverlayDialog>> &openDialogs() {
    static QList<QPointer<OverlayDialog>> dialogs;
    return dialogs;
}

// Entries whose dialog is already destroyed are swept out along the way, so the last entry can be
// relied on as the top dialog.
void forget(OverlayDialog *dialog) {
    openDialogs().removeIf([dialog](const QPointer<OverlayDialog> &d) { return !d || d == dialog; });
}
} // namespace

// The parent is the context's top-level window, not the context itself. Without a context there is
// no parent and no scrim, and showOverWindow() does no placing of its own.
OverlayDialog::OverlayDialog(QWidget *context, bool dismissOnOutsidePress)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      _window(context ? context->window() : nullptr), _dismissible(dismissOnOutsidePress) {
    setAttribute(Qt::WA_StyledBackground, false);
}

OverlayDialog::~OverlayDialog() {
    // Needed for a dialog destroyed while open, which never went through done().
    forget(this);
    if (_filtering)
        qApp->removeEventFilter(this);
    _removeScrim();
}

void OverlayDialog::_removeScrim() {
    if (_scrim)
        _scrim->deleteLater();
    _scrim = nullptr;
}

void OverlayDialog::addTitleRow(QLayout *layout, const QIcon &icon, const QString &title) {
    auto *row = new QWidget(this);
    auto *titleRow = new QHBoxLayout(row);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    auto *iconLabel = new QLabel(row);
    iconLabel->setPixmap(icon.pixmap(26, 26));
    titleRow->addWidget(iconLabel);
    auto *heading = new QLabel(row);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setText(title);
    ComponentStyles::setRole(heading, "overlayTitle");
    titleRow->addWidget(heading, 1);
    layout->addWidget(row);
}

QSize OverlayDialog::maximumSizeFor(const QSize &windowSize) const {
    // A window of 1000 by 800 allows 480 by 752. One of 500 by 240 allows 450 by 200, the floor
    // winning over 192.
    return QSize(qMin(480, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}

int OverlayDialog::contentHeightFor(int width) const {
    if (!layout())
        return sizeHint().height();
    // Pending layout changes are applied first, so contents added just before showing are counted.
    layout()->activate();
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

void OverlayDialog::showOverWindow() {
    const QSize area = _window ? _window->size() : QSize(1000, 800);
    const QSize limit = maximumSizeFor(area);
    // The dialog takes the width it may have, and the height its contents need at that width.
    setMaximumSize(limit);
    // Resized before the centring below, which uses the dialog's final width and height.
    resize(limit.width(), qMin(limit.height(), contentHeightFor(limit.width())));
    if (_window) {
        const QPoint origin = _window->mapToGlobal(QPoint(0, 0));
        // Global coordinates, as the dialog is a window of its own: 480 by 300 over a 1000 by 800
        // window at (100, 50) lands at (360, 300).
        move(origin.x() + (area.width() - width()) / 2, origin.y() + (area.height() - height()) / 2);
    }
    if (_window && !_scrim) {
        _scrim = new QWidget(_window);
        _scrim->setObjectName(QStringLiteral("dialogScrim"));
        _scrim->setAttribute(Qt::WA_StyledBackground, true);
        ComponentStyles::setRole(_scrim, "scrim");
        _scrim->setGeometry(_window->rect());
        _scrim->show();
        _scrim->raise();
    }
    if (!_filtering) {
        qApp->installEventFilter(this);
        _filtering = true;
    }
    // Clears the mark that done() leaves, so a dialog shown again can be closed again.
    setProperty(PageGuard::closedProperty, false);
    // Removed before it is appended, so showing an open dialog again moves it to the top without a
    // duplicate entry.
    forget(this);
    openDialogs().append(this);
    setResult(0);
    show();
    raise();
    activateWindow();
}

void OverlayDialog::done(int result) {
    // Closed once: `finished` is awaited, and a second emission would resume a finished wait.
    if (!PageGuard(this))
        return;
    PageGuard::markClosed(this);
    // All cleared before QDialog::done() emits its signals: a listener that opens another dialog
    // finds this one off the list and its filter gone.
    forget(this);
    _removeScrim();
    if (_filtering) {
        qApp->removeEventFilter(this);
        _filtering = false;
    }
    QDialog::done(result);
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    // The scrim is in no layout, so it has to follow the window's size by hand.
    if (type == QEvent::Resize && watched == _window && _scrim)
        _scrim->setGeometry(_window->rect());
    const bool onTop = !openDialogs().isEmpty() && openDialogs().last() == this;
    // The filter sees events for every object in the application; only widgets and native windows
    // count as press targets.
    if (onTop && isVisible() && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        (watched->isWidgetType() || watched->isWindowType()) && !_holds(watched)) {
        if (_dismissible)
            reject();
        // Swallowed even when the dialog stays open, so the press never reaches what lies beneath.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool OverlayDialog::_holds(QObject *target) const {
    const QWidget *widget = qobject_cast<QWidget *>(target);
    if (!widget) {
        // A native window: find the widget it belongs to.
        const auto *window = qobject_cast<QWindow *>(target);
        // If no top-level widget owns the native window, the target stays null and counts as
        // outside.
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (const QWidget *top : tops)
            if (top->windowHandle() == window)
                widget = top;
    }
    // Presses in this dialog, or in anything opened over it, go on as usual.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == this)
            return true;
    // The parent chain crosses window borders, so a popup parented inside this dialog counts as
    // held, while the window beneath is its parent and does not.
    return false;
}

void OverlayDialog::keyPressEvent(QKeyEvent *event) {
    // Accepted here, Escape never reaches QDialog, which would reject the dialog.
    if (event->key() == Qt::Key_Escape && !_dismissible) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OverlayDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 31), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void OverlayDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The mask cuts off the square corners in whole pixels. It has a fixed size, so each resize
    // needs a new one.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}
