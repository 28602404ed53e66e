#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QTimer;

// A small turning arc that stands for work in progress (a circular progress indicator).
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    BusySpinner(const QColor &colour, int size, QWidget *parent = nullptr, qreal strokeWidth = 2.5);

    void setColour(const QColor &colour);
    // Shows how much is done (0 to 1) as a still arc; none turns the arc again.
    void setFraction(std::optional<qreal> fraction);
    std::optional<qreal> fraction() const { return _fraction; }
    QColor colour() const { return _colour; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _colour;
    qreal _stroke;
    int _angle = 0;
    std::optional<qreal> _fraction;
    QTimer *_timer;
};
