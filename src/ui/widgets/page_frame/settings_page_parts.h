#pragma once

#include <QFrame>
#include <QIcon>

class LoadFailureBar;
class PageAppBar;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ToggleSwitch;

// The frame of the personal center's pages: the app bar, the line that says why the page's
// settings could not be read (with "重试"; hidden until a page shows a failure), a scrolling
// column padded 16 on all sides, and the footer under it. A page whose read failed shows it
// there and keeps its controls off: the defaults it holds are not the stored settings.
struct ScrollingPage {
    PageAppBar *appBar;
    LoadFailureBar *failureBar;
    QScrollArea *scroll;
    QWidget *content;
    QVBoxLayout *column;
};
ScrollingPage buildScrollingPage(QWidget *screen, const QString &title);

// A card added to `column`: a bold heading (18, with `icon` before it when given) over a
// divider. Its layout is a QVBoxLayout for the rows.
QFrame *addCard(QVBoxLayout *column, const QString &heading, const QIcon &icon = {});

// A divider line for between the rows of a card.
QFrame *makeDivider(QWidget *parent);

// A row of a card: a leading icon, a title over a small grey subtitle, and a switch at its end.
class SwitchRow : public QFrame {
    Q_OBJECT
public:
    SwitchRow(const QIcon &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    ToggleSwitch *toggle() const { return _switch; }
    QLabel *titleLabel() const { return _title; }
    QLabel *subtitleLabel() const { return _subtitle; }
    void setIcon(const QIcon &icon);
    // Draws the icon on a rounded tile tinted with `tint` (cupertino's settings rows), or plain
    // for an invalid colour.
    void setIconTile(const QColor &tint);

private:
    QIcon _iconShown;
    QLabel *_icon;
    QLabel *_title;
    QLabel *_subtitle;
    ToggleSwitch *_switch;
};
