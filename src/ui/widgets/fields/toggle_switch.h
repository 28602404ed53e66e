#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// An on/off switch: a rounded track with a round thumb that slides across when it is turned.
// It is a checkable button: `toggled` reports every change, `clicked(bool)` only the user's.
// The thumb slides when the user turns the switch; a value set in code shows at once. Its colours
// are the current visual style's (`AppTheme::switchTheme`) and follow a change of style.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    // The track's colour while on; the style's by default.
    void setActiveColour(const QColor &colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    // Only a turn by the user slides; a value set by the page shows at once.
    bool _userTurn = false;
    QColor _active;
    qreal _position = 0;
    QVariantAnimation *_slide;
};
