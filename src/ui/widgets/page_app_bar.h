#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// The title bar of a page: a back button (which takes the page off the navigator's stack) and
// the centred title.
class PageAppBar : public QFrame {
    Q_OBJECT
public:
    explicit PageAppBar(const QString &title, QWidget *parent = nullptr);

    // Puts a control (an action button) at the right end, in place of the space that balances
    // the back button.
    void addTrailingWidget(QWidget *widget);

    QLabel *titleLabel() const { return _title; }
    QToolButton *backButton() const { return _back; }

private:
    QLabel *_title;
    QToolButton *_back;
};
