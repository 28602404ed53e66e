#include "widgets/page_app_bar.h"

#include "app/navigator.h"
#include "services/app_style_service.h"
#include "widgets/material_icons.h"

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

    _back->setObjectName(QStringLiteral("backButton"));
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    _back->setIconSize(QSize(24, 24));
    _back->setToolTip(QStringLiteral("返回"));
    const auto paintBack = [this] {
        _back->setIcon(MaterialIcons::icon("arrow_back", AppStyleService::instance().getCurrentTheme().appBar.foreground, 24));
    };
    paintBack();
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, paintBack);
    connect(_back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    layout->addWidget(_back);

    _title->setObjectName(QStringLiteral("appBarTitle"));
    _title->setProperty("role", QStringLiteral("appBarTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setText(title);
    _title->setAlignment(Qt::AlignCenter);
    layout->addWidget(_title, 1);
    // Keeps the title centred against the back button.
    layout->addSpacing(_back->sizeHint().width());
}

void PageAppBar::addTrailingWidget(QWidget *widget) {
    auto *row = static_cast<QHBoxLayout *>(layout());
    if (QLayoutItem *last = row->itemAt(row->count() - 1); last && last->spacerItem())
        delete row->takeAt(row->count() - 1);
    widget->setParent(this);
    row->addWidget(widget);
}
