#pragma once

#include <QColor>
#include <QFrame>

#include <chrono>

class QLabel;
class QTimer;

// A short message shown over the bottom of a window; it hides itself after its duration. A
// window shows at most one: showing a new one removes the one on screen first. It follows the
// window's size, and stops short of the controls marked with `keepClear` and of a scroll bar it
// would cover.
//
// A page not yet laid in its window is a window of its own: a bar shown over it (a load that
// failed while the page was being made) moves to the page's window once the page is laid there,
// as that window's one bar, and runs its whole duration from then.
class SnackBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT)
    Q_PROPERTY(int durationMs READ durationMs CONSTANT)
public:
    // Shows a new bar over `window` (a top-level widget), removing the one shown there now.
    static SnackBar *showOver(QWidget *window, const QString &message, const QColor &background,
                          std::chrono::milliseconds duration);
    // The bar shown over `window` now, or nullptr.
    static SnackBar *current(QWidget *window);
    // Marks `control` (a floating button, say) as one the user may need while a bar is shown:
    // a bar over its window ends beside it rather than covering it.
    static void keepClear(QWidget *control);

    QString message() const { return _message; }
    QColor backgroundColor() const { return _background; }
    // The duration asked for, before any test scaling.
    int durationMs() const { return int(_duration.count()); }

    void dismiss();

    // Multiplies every duration by `scale` so tests need not wait seconds. Tests only.
    static void setDurationScaleForTests(double scale);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *window, const QString &message, const QColor &background, std::chrono::milliseconds duration);
    void _place();
    void _followPage();
    QList<QWidget *> _keptClear() const;

    QString _message;
    QColor _background;
    std::chrono::milliseconds _duration;
    bool _floating = false;
    QLabel *_text;
    QTimer *_timer;
};
