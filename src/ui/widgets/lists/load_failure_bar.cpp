/*
 * Shows a failure message in one row with a retry button, whose click is passed on as
 * retryRequested. The bar neither reloads anything nor hides itself on a retry; the owner does
 * both, the latter by passing no failure to showFailureOrHide.
 */
#include "widgets/lists/load_failure_bar.h"

#include "styling/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

LoadFailureBar::LoadFailureBar(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("loadFailureBar"));
    setStyleSheet(QStringLiteral("#loadFailureBar { background: #FFEBEE; border-bottom: 1px solid #FFCDD2; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::icon("error_outline", QColor(0xD3, 0x2F, 0x2F), 20).pixmap(20, 20));
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("loadFailureText"));
    // Failure texts may hold characters that look like markup; plain format shows them as they
    // are.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setStyleSheet(QStringLiteral("color: #C62828;"));
    _retry = new QPushButton(QStringLiteral("重试"), this);
    _retry->setObjectName(QStringLiteral("loadFailureRetry"));
    _retry->setCursor(Qt::PointingHandCursor);
    _retry->setFlat(true);
    _retry->setStyleSheet(QStringLiteral("color: #C62828; font-weight: 600; padding: 4px 8px;"));
    connect(_retry, &QPushButton::clicked, this, &LoadFailureBar::retryRequested);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(_text, 1);
    row->addWidget(_retry, 0, Qt::AlignVCenter);
    hide();
}

void LoadFailureBar::showFailure(const QString &text) {
    _text->setText(text);
    show();
}

void LoadFailureBar::showFailureOrHide(const std::optional<QString> &failure) {
    // This tests whether a failure is present, not whether it has text: an empty string still
    // shows the bar.
    if (failure)
        showFailure(*failure);
    else
        hide();
}
