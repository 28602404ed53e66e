#pragma once

// The parts that list screens share around their list of painted cards: the page with the
// centred spinner of a first loading, the card list's own settings, and the centred empty
// state with its icon, title and hint.

#include <QColor>
#include <QIcon>

class QFrame;
class QLabel;
class QListView;
class QVBoxLayout;
class QWidget;

// A grey line 1 high across its parent's width.
QFrame *makeThinDivider(QWidget *parent);

// A page holding only a centred spinner "loadingSpinner" in `accent`.
QWidget *makeSpinnerPage(const QColor &accent, QWidget *parent);

// A list of painted cards: pixel scrolling, no selection, no focus, no frame, on light grey.
void setUpCardList(QListView *list);

// The body of an empty state: a stretch, `icon` at 72, then "emptyTitle" and "emptyHint"
// centred; the caller adds what follows and the closing stretch to `layout`.
struct EmptyStateParts {
    QVBoxLayout *layout = nullptr;
    QLabel *title = nullptr;
    QLabel *hint = nullptr;
};
EmptyStateParts makeEmptyStateBody(QWidget *body, const QIcon &icon);
