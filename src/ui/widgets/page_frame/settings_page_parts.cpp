/*
 * Provides the building blocks of a settings screen: a page skeleton with a scrolling column,
 * cards for that column, and rows with an icon, two texts and a switch. A screen builds the
 * skeleton first, then passes the returned column to `addCard` and fills the card's layout. The
 * widgets belong to their Qt parents, so the returned pointers are only for access.
 */
#include "widgets/page_frame/settings_page_parts.h"

#include "styling/component_styles.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// `screen` must not have a layout yet, since Qt won't install a second one on a widget.
ScrollingPage buildScrollingPage(QWidget *screen, const QString &title) {
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new PageAppBar(title, screen);
    outer->addWidget(bar);
    auto *failureBar = new LoadFailureBar(screen);
    outer->addWidget(failureBar);
    auto *scroll = new EdgeScrollArea(screen);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    // Lets the content follow the viewport's width instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    // The content already has its layout here, as `QScrollArea` requires; the scroll area now owns
    // it.
    scroll->setWidget(content);
    // Only the scroll area stretches, so the title bar stays at the top and the footer at the
    // bottom however short the content is.
    outer->addWidget(scroll, 1);
    outer->addWidget(new FooterWidget(screen));
    return {bar, failureBar, scroll, content, column};
}

QFrame *makeDivider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    ComponentStyles::setRole(line, "divider");
    line->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    return line;
}

// The column must already belong to a widget, which becomes the card's parent. The card's layout
// holds the heading and divider on return, so whatever the caller adds lands below them.
QFrame *addCard(QVBoxLayout *column, const QString &heading, const QIcon &icon) {
    auto *card = new QFrame(column->parentWidget());
    ComponentStyles::setRole(card, "card");
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    // Without an icon no label is made, so the heading starts at the card's left margin with no
    // gap before it.
    if (!icon.isNull()) {
        auto *iconLabel = new QLabel(card);
        iconLabel->setPixmap(icon.pixmap(24, 24));
        row->addWidget(iconLabel);
    }
    auto *title = new QLabel(heading, card);
    title->setObjectName(QStringLiteral("cardHeading"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    row->addWidget(title);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(makeDivider(card));
    column->addWidget(card);
    return card;
}

SwitchRow::SwitchRow(const QIcon &icon, const QString &title, const QString &subtitle, QWidget *parent) : QFrame(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(14);
    _icon = new QLabel(this);
    row->addWidget(_icon);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    _title = new QLabel(title, this);
    _title->setStyleSheet(QStringLiteral("font-size: 15px;"));
    _subtitle = new QLabel(subtitle, this);
    _subtitle->setObjectName(QStringLiteral("subtitle"));
    _subtitle->setWordWrap(true);
    _subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: #757575;"));
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    _switch = new ToggleSwitch(this);
    // The title is a separate label, so a screen reader would not otherwise tie it to the switch.
    _switch->setAccessibleName(title);
    row->addWidget(_switch);
    setIcon(icon);
}

void SwitchRow::setIcon(const QIcon &icon) {
    // Kept so that `setIconTile` can render the icon again at the other size.
    _iconShown = icon;
    // Until `setIconTile` has run the property is unset and reads as false, which gives the plain
    // 24 size.
    const bool tile = _icon->property("tinted").toBool();
    _icon->setPixmap(icon.pixmap(tile ? 20 : 24, tile ? 20 : 24));
}

// A valid colour puts the icon on a rounded tile of that tint; an invalid one takes the tile away.
void SwitchRow::setIconTile(const QColor &tint) {
    const bool tile = tint.isValid();
    _icon->setProperty("tinted", tile);
    if (tile) {
        QColor fill = tint;
        // 0.15 comes out as 38 on the 0 to 255 scale that `alpha()` returns for the stylesheet.
        fill.setAlphaF(0.15);
        _icon->setFixedSize(32, 32);
        _icon->setAlignment(Qt::AlignCenter);
        _icon->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border-radius: 8px;")
                                 .arg(fill.red())
                                 .arg(fill.green())
                                 .arg(fill.blue())
                                 .arg(fill.alpha()));
    } else {
        // `setFixedSize` set both the minimum and the maximum, so both must be released for the
        // label to fit its pixmap again.
        _icon->setMinimumSize(0, 0);
        _icon->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        _icon->setStyleSheet(QString());
    }
    // Must follow the property change, which decides between 20 and 24.
    setIcon(_iconShown);
}
