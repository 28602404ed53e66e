/*
 * Makes the small pieces that list screens are put together from, and applies the common settings
 * to a card list. The functions share no state: new widgets belong to the Qt parent passed in,
 * while setUpCardList changes a list the caller already has. makeEmptyStateBody fills an existing
 * widget and returns the pointers needed to finish it.
 */
#include "widgets/lists/list_page_parts.h"

#include "widgets/busy_spinner.h"

#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

QFrame *makeThinDivider(QWidget *parent) {
    auto *divider = new QFrame(parent);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    return divider;
}

QWidget *makeSpinnerPage(const QColor &accent, QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *spinner = new BusySpinner(accent, 36, page);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
}

void setUpCardList(QListView *list) {
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // This replaces the focus policy the list had, so code that gives the list keyboard focus has
    // to run after this function.
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    // Cards take the list's width: nothing to scroll sideways. A bar would show while the
    // vertical one appears and the rows are still as wide as the list was without it.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With tracking on, mouse moves arrive with no button held, which hover feedback on a card
    // depends on.
    list->setMouseTracking(true);
    list->setStyleSheet(QStringLiteral("QListView { background: #F5F5F5; }"));
}

EmptyStateParts makeEmptyStateBody(QWidget *body, const QIcon &icon) {
    EmptyStateParts parts;
    parts.layout = new QVBoxLayout(body);
    // This stretch is one half of the vertical centring; the block sits in the middle once the
    // caller adds the matching one below.
    parts.layout->addStretch(1);
    auto *iconLabel = new QLabel(body);
    iconLabel->setPixmap(icon.pixmap(72, 72));
    iconLabel->setAlignment(Qt::AlignCenter);
    // Title and hint are returned without text, so the caller sets both.
    parts.title = new QLabel(body);
    parts.title->setObjectName(QStringLiteral("emptyTitle"));
    parts.title->setTextFormat(Qt::PlainText);
    parts.title->setAlignment(Qt::AlignCenter);
    parts.title->setStyleSheet(QStringLiteral("font-size: 17px; color: #757575;"));
    parts.hint = new QLabel(body);
    parts.hint->setObjectName(QStringLiteral("emptyHint"));
    parts.hint->setTextFormat(Qt::PlainText);
    parts.hint->setAlignment(Qt::AlignCenter);
    parts.hint->setStyleSheet(QStringLiteral("font-size: 14px; color: #9E9E9E;"));
    parts.layout->addWidget(iconLabel);
    parts.layout->addSpacing(12);
    parts.layout->addWidget(parts.title);
    parts.layout->addWidget(parts.hint);
    return parts;
}
