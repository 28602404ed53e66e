#pragma once

#include <QFrame>
#include <QIcon>

class QHBoxLayout;
class QLabel;

// A tappable list row: a leading icon, a title, an optional subtitle and a trailing arrow. It takes
// the keyboard focus (Enter or Space taps it) and then shows a ring.
class ActionRow : public QFrame {
    Q_OBJECT
public:
    ActionRow(const QIcon &icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    // The holder of the leading icon, for a badge laid over it.
    QLabel *iconLabel() const { return _icon; }
    QLabel *titleLabel() const { return _title; }
    // Hidden while its text is empty.
    QLabel *subtitleLabel() const { return _subtitle; }
    QLabel *arrowLabel() const { return _arrow; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A row reached by the keyboard shows it: a ring in the primary colour round the row.
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QLabel *_icon;
    QLabel *_title;
    QLabel *_subtitle;
    QLabel *_arrow;
};
