/*
 * Builds the notice that the client is too old: a title, the lowest accepted version if there is
 * one, the message and a single button. The login screen creates it, waits for it to finish and
 * deletes it.
 */
#include "screens/auth/update_required_dialog.h"

#include "styling/component_styles.h"
#include "styling/material_icons.h"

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

    addTitleRow(layout, MaterialIcons::icon("system_update", ComponentStyles::brand().warning, 26), QStringLiteral("需要更新"));

    // The server need not name a version; without one the box is left out and the message follows
    // the title directly.
    if (minVersion) {
        auto *box = new QLabel(this);
        box->setObjectName(QStringLiteral("minVersion"));
        box->setTextFormat(Qt::PlainText);
        box->setText(QStringLiteral("最低要求版本：v") + *minVersion);
        box->setWordWrap(true);
        ComponentStyles::setRole(box, "versionNote");
        layout->addWidget(box);
    }

    // The server's own words: shown as they are, never as markup.
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("dialogContent"));
    text->setTextFormat(Qt::PlainText);
    text->setText(message);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    ComponentStyles::setRole(text, "overlayMessage");
    layout->addWidget(text);

    auto *ok = new QPushButton(QStringLiteral("知道了"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFixedSize(120, 40);
    ComponentStyles::setRole(ok, "accentButton");
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Accepting finishes the dialog, which is what the waiting coroutine resumes on.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// At most 380 wide and 90 % of the window, and 48 px lower than the window but never limited below
// 200. A window of 1000 by 700 gives 380 by 652, one of 400 by 220 gives 360 by 200.
QSize UpdateRequiredDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(380, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}
