#include "app/main_window.h"

#include "app/window_placement.h"
#include "services/preferences.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

namespace {

const QString kGeometryKey = QStringLiteral("window_geometry");
const QString kMaximizedKey = QStringLiteral("window_maximized");
const QString kFrameMarginsKey = QStringLiteral("window_frame_margins");

bool drawsNoFrame() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QScreen *screenHolding(const QRect &frame) {
    if (!frame.isEmpty())
        if (QScreen *screen = QGuiApplication::screenAt(frame.center()))
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), _pages(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Valdrin"));
    setCentralWidget(_pages);
    // The size before it is placed (placeOnScreen fits it to the screen).
    resize(WindowPlacement::kPreferredClientSize);
}

QMargins MainWindow::_frameMargins() const {
    if (isVisible() || testAttribute(Qt::WA_WState_Created)) {
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        const QMargins real(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                            frame.bottom() - client.bottom());
        if (!real.isNull() || drawsNoFrame())
            return real;
    }
    if (drawsNoFrame())
        return {};
    // Before the window manager has framed the window: the frame it drew last time, else a usual
    // title bar and border. A guess placed a window left near the top 12-17 px lower.
    const auto stored = Preferences::instance().getString(kFrameMarginsKey);
    if (const auto margins = stored ? WindowPlacement::marginsFromText(*stored) : std::nullopt)
        return *margins;
    return QMargins(8, 32, 8, 8);
}

void MainWindow::placeOnScreen() {
    const auto stored = Preferences::instance().getString(kGeometryKey);
    const QRect remembered = stored ? WindowPlacement::fromText(*stored) : QRect();
    QScreen *screen = screenHolding(remembered);
    if (!screen)
        return;
    _placed = true;
    const QMargins frame = _frameMargins();
    const QSize least = minimumSize().expandedTo(minimumSizeHint());
    setGeometry(WindowPlacement::fitInside(remembered, screen->availableGeometry(), frame, least).marginsRemoved(frame));
    if (Preferences::instance().getBool(kMaximizedKey).value_or(false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::rememberPlacement() const {
    const QRect normal = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
    if (normal.isEmpty())
        return;
    const QMargins frame = _frameMargins();
    Preferences::instance().setString(kGeometryKey, WindowPlacement::toText(normal.marginsAdded(frame)));
    Preferences::instance().setString(kFrameMarginsKey, WindowPlacement::marginsToText(frame));
    Preferences::instance().setBool(kMaximizedKey, isMaximized());
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Only a window placed on its screen is kept there (a window sized by its owner, as the
    // tests' are, keeps its size).
    if (_checkedAfterShow || !_placed)
        return;
    _checkedAfterShow = true;
    // The window manager frames the window after it shows: a window placed with a guessed title
    // bar is put back inside the screen with the real one.
    QTimer::singleShot(0, this, &MainWindow::_keepInsideScreen);
}

void MainWindow::_keepInsideScreen() {
    if (isMaximized() || isFullScreen() || !screen())
        return;
    const QMargins frame = _frameMargins();
    const QRect available = screen()->availableGeometry();
    const QRect now = geometry().marginsAdded(frame);
    const QRect fitted = WindowPlacement::fitInside(now, available, frame);
    if (fitted != now)
        setGeometry(fitted.marginsRemoved(frame));
}

void MainWindow::closeEvent(QCloseEvent *event) {
    rememberPlacement();
    QMainWindow::closeEvent(event);
}
