#include "widgets/page_frame/app_bar_icon_button.h"
#include "widgets/page_frame/page_app_bar.h"

#include "app/navigator.h"
#include "services/app_style_service.h"
#include "styling/material_icons.h"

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
    // wide, so that a centred title is centred on the bar whatever the actions take; a style
    // whose title stands at the start puts it right after the back button.
    _leading = new QWidget(this);
    auto *leading = new QHBoxLayout(_leading);
    leading->setContentsMargins(0, 0, 0, 0);
    leading->setSpacing(0);
    _trailing = new QWidget(this);
    auto *trailing = new QHBoxLayout(_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(qMax(0, layout->spacing()));
    trailing->addStretch(1);

    _back->setObjectName(QStringLiteral("backButton"));
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    _back->setIconSize(QSize(24, 24));
    _back->setToolTip(QStringLiteral("返回"));
    const auto paintBack = [this] {
        _back->setIcon(appBarIcon("arrow_back", 24));
    };
    paintBack();
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, paintBack);
    connect(_back, &QToolButton::clicked, this, [this] {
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
    layout->addWidget(_title, 1);
    layout->addWidget(_trailing);
    for (QWidget *side : {_leading, _trailing})
        side->installEventFilter(this);
    const auto placeTitle = [this] {
        const bool centred = AppStyleService::instance().getCurrentTheme().appBar.centerTitle;
        _title->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        _balance();
    };
    placeTitle();
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, placeTitle);
}

void PageAppBar::addTrailingWidget(QWidget *widget) {
    widget->setParent(_trailing);
    _trailing->layout()->addWidget(widget);
    _balance();
}

void PageAppBar::_balance() {
    const int leading = _leading->layout()->sizeHint().width();
    const int trailing = _trailing->layout()->sizeHint().width();
    const bool centred = _title->alignment() & Qt::AlignHCenter;
    // At the start, each box is as wide as what it holds.
    const int side = qMax(leading, trailing);
    if (_leading->minimumWidth() != (centred ? side : 0))
        _leading->setMinimumWidth(centred ? side : 0);
    if (_trailing->minimumWidth() != (centred ? side : 0))
        _trailing->setMinimumWidth(centred ? side : 0);
}

bool PageAppBar::eventFilter(QObject *watched, QEvent *event) {
    // An action shown, hidden or resized changes its box's width: the other follows.
    if ((watched == _leading || watched == _trailing) && event->type() == QEvent::LayoutRequest)
        _balance();
    return QFrame::eventFilter(watched, event);
}
