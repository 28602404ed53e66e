#include "screens/auth/update_required_dialog.h"

#include "widgets/painted_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UpdateRequiredDialog::UpdateRequiredDialog(const QString &message, const std::optional<QString> &minVersion,
                                           QWidget *context)
    : OverlayDialog(context, false) {
    setObjectName(QStringLiteral("updateRequiredDialog"));
    setWindowTitle(QStringLiteral("需要更新"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);

    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(PaintedIcons::systemUpdate(QColor(0xFF, 0x98, 0x00), 26).pixmap(26, 26));
    titleRow->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("需要更新"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: #212121;"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    if (minVersion) {
        auto *box = new QLabel(this);
        box->setObjectName(QStringLiteral("minVersion"));
        box->setTextFormat(Qt::PlainText);
        box->setText(QStringLiteral("最低要求版本：v") + *minVersion);
        box->setWordWrap(true);
        box->setStyleSheet(QStringLiteral("background-color: #E3F2FD; color: #1565C0; border-radius: 8px;"
                                          " padding: 10px 12px; font-size: 14px; font-weight: 600;"));
        layout->addWidget(box);
    }

    // The server's own words: shown as they are, never as markup.
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("dialogContent"));
    text->setTextFormat(Qt::PlainText);
    text->setText(message);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 14px; color: #424242;"));
    layout->addWidget(text);

    auto *ok = new QPushButton(QStringLiteral("知道了"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFixedSize(120, 40);
    ok->setStyleSheet(QStringLiteral("QPushButton { background-color: #4CAF50; color: white; border: none;"
                                     " border-radius: 8px; padding: 0px 16px; font-size: 15px; font-weight: 600; }"
                                     "QPushButton:hover { background-color: #43A047; }"));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QSize UpdateRequiredDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(380, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}
