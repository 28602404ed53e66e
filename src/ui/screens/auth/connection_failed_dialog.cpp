/*
 * Builds a small message dialog with two forms, chosen by noAddressSet: no server address
 * configured yet, or a server that could not be reached. The flag selects the texts, the main
 * button's label and object name, and whether a second button exists. The dialog changes no
 * settings itself; it reports the choice through its result, accepted for the main button and
 * rejected for the other, and leaves the next step to its caller.
 */
#include "screens/auth/connection_failed_dialog.h"

#include "styling/component_styles.h"
#include "styling/material_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConnectionFailedDialog::ConnectionFailedDialog(QWidget *context, bool noAddressSet) : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("connectionFailedDialog"));
    const QString heading = noAddressSet ? QStringLiteral("尚未设置服务器") : QStringLiteral("服务器连接失败");
    setWindowTitle(heading);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);

    auto *badge = new QLabel(this);
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(badge, "warningBadge");
    // The pixmap of 34 is centred in the fixed 64 by 64 label, which leaves 15 pixels around it.
    badge->setPixmap(MaterialIcons::icon("warning", ComponentStyles::brand().warning, 34).pixmap(34, 34));
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    auto *title = new QLabel(heading, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(title, "overlayTitle");
    layout->addWidget(title);

    const QStringList lines = noAddressSet ? QStringList{QStringLiteral("还没有设置业务服务器的地址。"),
                                                         QStringLiteral("请先配置服务器地址，然后登录或注册。")}
                                           : QStringList{QStringLiteral("无法连接到默认服务器，请检查网络或联系服务提供方。"),
                                                         QStringLiteral("如果您使用的是私有部署的服务器，请确保地址配置正确。")};
    // Each sentence gets its own label, so the layout's spacing separates them, and each wraps by
    // itself when the dialog is narrow.
    for (const QString &line : lines) {
        auto *text = new QLabel(line, this);
        text->setObjectName(QStringLiteral("dialogContent"));
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        ComponentStyles::setRole(text, "overlayText");
        layout->addWidget(text);
    }

    auto *ok = new QPushButton(noAddressSet ? QStringLiteral("配置服务器") : QStringLiteral("知道了"), this);
    ok->setObjectName(noAddressSet ? QStringLiteral("configureServerButton") : QStringLiteral("okButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFixedHeight(44);
    ComponentStyles::setRole(ok, "accentButton");
    layout->addSpacing(4);
    layout->addWidget(ok);
    // The same result has two meanings: go and configure the server when no address is set, or
    // merely message read in the other form. The caller has to remember which form it opened.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (noAddressSet) {
        auto *later = new QPushButton(QStringLiteral("稍后"), this);
        later->setObjectName(QStringLiteral("laterButton"));
        later->setCursor(Qt::PointingHandCursor);
        later->setFixedHeight(44);
        ComponentStyles::setRole(later, "outlinedAccentButton");
        layout->addWidget(later);
        connect(later, &QPushButton::clicked, this, &QDialog::reject);
        // With two buttons, this makes Enter choose configuring unless the other button has the
        // focus.
        ok->setDefault(true);
    }
}

QSize ConnectionFailedDialog::maximumSizeFor(const QSize &windowSize) const {
    // The width is 90% of the window but at most 360, and the height leaves 48 pixels free but
    // does not go below 200. A window of 1000 by 700 gives 360 by 652; one of 300 by 220 gives 270
    // by 200.
    return QSize(qMin(360, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}
