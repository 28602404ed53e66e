#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// The title bar of a page: a back button (which takes the page off the navigator's stack) and
// the title where the style puts it: centred on the bar (not on the room the actions leave), or
// at the start, right after the back button (fluent).
class PageAppBar : public QFrame {
    Q_OBJECT
public:
    explicit PageAppBar(const QString &title, QWidget *parent = nullptr);

    // Puts a control (an action button) at the right end.
    void addTrailingWidget(QWidget *widget);

    QLabel *titleLabel() const { return _title; }
    QToolButton *backButton() const { return _back; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _balance();

    QLabel *_title;
    QToolButton *_back;
    QWidget *_leading;
    QWidget *_trailing;
};
