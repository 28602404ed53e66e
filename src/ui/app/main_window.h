#pragma once

#include <QMainWindow>

class QStackedWidget;

// The application window: one page stack that the navigator drives.
//
// It opens inside the available area of its screen (task bar excluded) at a size that fits
// there, centred on a first start and where it was left afterwards ("window_geometry" and
// "window_maximized" in the preferences), so no control of a page lies off screen.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    QStackedWidget *pages() const { return _pages; }

    // Places the window before it shows: where it was left, put back inside the available area
    // of the screen it was on (the primary one when that screen is gone), else centred.
    void placeOnScreen();
    // Keeps the window's place and size for the next start.
    void rememberPlacement() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The frame's margins around the client area: the real ones once the window shows with its
    // title bar, a usual title bar's before that.
    QMargins _frameMargins() const;
    // Moves the shown window back inside its screen's available area, now that the real frame
    // margins are known.
    void _keepInsideScreen();

    QStackedWidget *_pages;
    bool _placed = false;
    bool _checkedAfterShow = false;
};
