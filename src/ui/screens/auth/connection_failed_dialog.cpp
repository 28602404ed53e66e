#include "screens/auth/connection_failed_dialog.h"

#include "widgets/painted_icons.h"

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
    badge->setStyleSheet(QStringLiteral("background-color: #FFF3E0; border-radius: 32px;"));
    badge->setPixmap(PaintedIcons::warning(QColor(0xFF, 0x98, 0x00), 34).pixmap(34, 34));
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("服务器连接失败"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: #212121;"));
    layout->addWidget(title);

    for (const QString &line : {QStringLiteral("无法连接到默认服务器，请检查网络或联系服务提供方。"),
                                QStringLiteral("如果您使用的是私有部署的服务器，请确保地址配置正确。")}) {
        auto *text = new QLabel(line, this);
        text->setObjectName(QStringLiteral("dialogContent"));
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("font-size: 14px; color: #616161;"));
        layout->addWidget(text);
    }

    auto *ok = new QPushButton(QStringLiteral("知道了"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFixedHeight(44);
    ok->setStyleSheet(QStringLiteral("QPushButton { background-color: #4CAF50; color: white; border: none;"
                                     " border-radius: 8px; padding: 0px 16px; font-size: 15px; font-weight: 600; }"
                                     "QPushButton:hover { background-color: #43A047; }"));
    layout->addSpacing(4);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QSize ConnectionFailedDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(360, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}
