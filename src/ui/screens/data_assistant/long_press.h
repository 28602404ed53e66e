#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <chrono>

// A press held without moving, on the widgets it watches: a desktop long press. Release or a
// move of more than a few pixels cancels it.
class LongPressFilter : public QObject {
    Q_OBJECT
public:
    explicit LongPressFilter(std::chrono::milliseconds hold, QObject *parent = nullptr);
    // Watches `widget` and every widget inside it.
    void watch(QWidget *widget);

signals:
    // `widget` is the one pressed; `position` in its coordinates.
    void longPressed(QWidget *widget, QPoint position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer _timer;
    QPointer<QWidget> _pressed;
    QPoint _at;
};
