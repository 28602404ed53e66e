#include "screens/auth/connection_failed_dialog.h"

#include "app/component_styles.h"
#include "widgets/material_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConnectionFailedDialog::ConnectionFailedDialog(QWidget *context) : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("connectionFailedDialog"));
    setWindowTitle(QStringLiteral("服务器连接失败"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);

    auto *badge = new QLabel(this);
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(badge, "warningBadge");
    badge->setPixmap(MaterialIcons::icon("warning", ComponentStyles::brand().warning, 34).pixmap(34, 34));
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("服务器连接失败"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(title, "overlayTitle");
    layout->addWidget(title);

    for (const QString &line : {QStringLiteral("无法连接到默认服务器，请检查网络或联系服务提供方。"),
                                QStringLiteral("如果您使用的是私有部署的服务器，请确保地址配置正确。")}) {
        auto *text = new QLabel(line, this);
        text->setObjectName(QStringLiteral("dialogContent"));
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        ComponentStyles::setRole(text, "overlayText");
        layout->addWidget(text);
    }

    auto *ok = new QPushButton(QStringLiteral("知道了"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFixedHeight(44);
    ComponentStyles::setRole(ok, "accentButton");
    layout->addSpacing(4);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QSize ConnectionFailedDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(360, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}
