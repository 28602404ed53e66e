/*
 * Lays out a fixed-height bar from a back button, a title that takes the free width and a box for
 * action widgets, and pops the enclosing navigator when the button is clicked. The constructor
 * installs the bar as event filter on both side boxes. Adding an action and a layout request from
 * either box lead to the same balancing step, which gives the two boxes one minimum width. The
 * back icon follows the theme through the style service's signal.
 */
#include "widgets/page_app_bar.h"

#include "app/navigator.h"
#include "services/app_style_service.h"
#include "widgets/material_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

PageAppBar::PageAppBar(const QString &title, QWidget *parent)
    : QFrame(parent), _title(new QLabel(this)), _back(new QToolButton(this)) {
    setObjectName(QStringLiteral("appBar"));
    setProperty("role", QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(56);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    // The back button at the start and the actions at the end sit in two boxes kept equally
    // wide, so that the title is centred on the bar whatever the actions take.
    _leading = new QWidget(this);
    auto *leading = new QHBoxLayout(_leading);
    leading->setContentsMargins(0, 0, 0, 0);
    leading->setSpacing(0);
    _trailing = new QWidget(this);
    auto *trailing = new QHBoxLayout(_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(qMax(0, layout->spacing()));
    // The stretch comes first and actions are appended after it, so they gather at the right end.
    trailing->addStretch(1);

    _back->setObjectName(QStringLiteral("backButton"));
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    _back->setIconSize(QSize(24, 24));
    _back->setToolTip(QStringLiteral("返回"));
    const auto paintBack = [this] {
        _back->setIcon(MaterialIcons::icon("arrow_back", AppStyleService::instance().getCurrentTheme().appBar.foreground, 24));
    };
    paintBack();
    // The bar is the connection's context, so the connection ends with it and the lambda can't run
    // on a destroyed bar.
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, paintBack);
    connect(_back, &QToolButton::clicked, this, [this] {
        // Looked up at the click rather than in the constructor, when the bar may not yet sit
        // under a navigator. Without one the click does nothing.
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    leading->addWidget(_back);
    leading->addStretch(1);
    layout->addWidget(_leading);

    _title->setObjectName(QStringLiteral("appBarTitle"));
    _title->setProperty("role", QStringLiteral("appBarTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setText(title);
    _title->setAlignment(Qt::AlignCenter);
    layout->addWidget(_title, 1);
    layout->addWidget(_trailing);
    for (QWidget *side : {_leading, _trailing})
        side->installEventFilter(this);
    _balance();
}

void PageAppBar::addTrailingWidget(QWidget *widget) {
    widget->setParent(_trailing);
    _trailing->layout()->addWidget(widget);
    _balance();
}

void PageAppBar::_balance() {
    // Measured from the layouts, not from the boxes' current widths, so the pair can shrink again
    // when an action goes. With hints of 40 and 88 both boxes get 88.
    const int side = qMax(_leading->layout()->sizeHint().width(), _trailing->layout()->sizeHint().width());
    for (QWidget *box : {_leading, _trailing})
        if (box->minimumWidth() != side)
            box->setMinimumWidth(side);
}

bool PageAppBar::eventFilter(QObject *watched, QEvent *event) {
    // An action shown, hidden or resized changes its box's width: the other follows.
    if ((watched == _leading || watched == _trailing) && event->type() == QEvent::LayoutRequest)
        _balance();
    // The event is only observed: the base's answer lets it go on to the box, whose own layout
    // still needs it.
    return QFrame::eventFilter(watched, event);
}
