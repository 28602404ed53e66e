/*
 * Creates the pages of a list screen and a list view set up for painted cards. Each call makes a
 * new widget under the given parent and keeps no reference to it, so the caller does the switching
 * and can reach inner parts by their object names.
 */
#include "widgets/lists/page_states.h"

#include "widgets/busy_spinner.h"

#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

QWidget *loadingPage(QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    // The colour is read once from the parent's palette, so the parent must not be null.
    auto *spinner = new BusySpinner(parent->palette().color(QPalette::Highlight), 36, page, 3);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
}

QWidget *emptyStatePage(QWidget *parent, const QIcon &icon, const QString &title, const QString &hint) {
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    // The equal stretches above and below keep the block in the vertical middle.
    layout->addStretch(1);
    auto *picture = new QLabel(page);
    picture->setPixmap(icon.pixmap(72, 72));
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    auto *heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("emptyTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 17px; color: #616161;"));
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    // Without a hint no label is made at all, so a search for "emptyHint" then finds nothing.
    if (!hint.isEmpty()) {
        auto *line = new QLabel(hint, page);
        line->setObjectName(QStringLiteral("emptyHint"));
        line->setStyleSheet(QStringLiteral("font-size: 13px; color: #9E9E9E;"));
        layout->addWidget(line, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return page;
}

QListView *cardListView(QWidget *parent, const QString &name) {
    auto *view = new QListView(parent);
    view->setObjectName(name);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMouseTracking(true);
    // Cards cannot be selected, yet the view still keeps a current index that the arrow keys move.
    // The focus policy is left at the view's default, so Tab can reach the list, unlike one
    // prepared by setUpCardList.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // A list reached by Tab shows it with a ring of its own; the transparent edge keeps the cards
    // where they are when the ring appears.
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: 2px solid transparent; border-radius: 8px; }"
                                       "QListView:focus { border-color: palette(highlight); }"));
    return view;
}
