#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A small turning arc that stands for work in progress (a circular progress indicator).
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    BusySpinner(const QColor &colour, int size, QWidget *parent = nullptr, qreal strokeWidth = 2.5);

    void setColour(const QColor &colour);
    QColor colour() const { return _colour; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _colour;
    qreal _stroke;
    int _angle = 0;
    QTimer *_timer;
};
