#pragma once

#include <QPushButton>

class QTimer;

// A button that shows a small turning spinner and a "busy" text while its work runs; it is
// disabled meanwhile, and a button that had the keyboard focus has it again afterwards.
// `text()` is always what the button shows.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString &idleText, const QString &busyText, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    void setSpinnerColour(const QColor &colour) { _spinnerColour = colour; }

private:
    void _drawFrame();

    QString _idleText;
    QString _busyText;
    bool _busy = false;
    int _angle = 0;
    QColor _spinnerColour = Qt::white;
    QTimer *_timer;
};
