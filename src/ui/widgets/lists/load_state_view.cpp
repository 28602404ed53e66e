/*
 * Switches one area between a loading page, an error page and a page handed in by the owner. The
 * first two are built once and only get new texts, while showContent swaps the third each time.
 * The retry button just emits retryRequested; the owner starts the load and calls showLoading.
 * Content shown earlier stays in the stack behind the other pages until the next showContent.
 */
#include "widgets/lists/load_state_view.h"

#include "styling/component_styles.h"

#include "styling/material_icons.h"
#include "widgets/busy_spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

LoadStateView::LoadStateView(QWidget *parent) : QStackedWidget(parent) {
    _loading = new QWidget(this);
    auto *loading = new QVBoxLayout(_loading);
    loading->addStretch(1);
    auto *spinner = new BusySpinner(palette().color(QPalette::Highlight), 32, _loading);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    _loadingText = new QLabel(_loading);
    _loadingText->setObjectName(QStringLiteral("loadingText"));
    _loadingText->setTextFormat(Qt::PlainText);
    _loadingText->setStyleSheet(QStringLiteral("color: #757575;"));
    loading->addWidget(_loadingText, 0, Qt::AlignHCenter);
    loading->addStretch(1);
    // The first page added to a stack becomes its current one, so a new view shows the spinner,
    // with no text under it, until a show method is called.
    addWidget(_loading);

    _error = new QWidget(this);
    auto *error = new QVBoxLayout(_error);
    error->setContentsMargins(24, 24, 24, 24);
    error->addStretch(1);
    auto *icon = new QLabel(_error);
    icon->setPixmap(MaterialIcons::icon("error", QColor(0xF4, 0x43, 0x36), 64).pixmap(64, 64));
    error->addWidget(icon, 0, Qt::AlignHCenter);
    _errorText = new QLabel(_error);
    _errorText->setObjectName(QStringLiteral("errorText"));
    _errorText->setTextFormat(Qt::PlainText);
    // Wrapping lets a long failure run onto more lines instead of widening the page.
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setStyleSheet(QStringLiteral("color: #F44336; font-size: 15px;"));
    error->addWidget(_errorText);
    _retry = new QPushButton(MaterialIcons::icon("refresh", Qt::white, 18), QStringLiteral("重试"), _error);
    _retry->setObjectName(QStringLiteral("retryButton"));
    ComponentStyles::setRole(_retry, "filledButton");
    connect(_retry, &QPushButton::clicked, this, &LoadStateView::retryRequested);
    error->addWidget(_retry, 0, Qt::AlignHCenter);
    error->addStretch(1);
    addWidget(_error);
}

void LoadStateView::showLoading(const QString &text) {
    _loadingText->setText(text);
    setCurrentWidget(_loading);
}

void LoadStateView::showError(const QString &text) {
    _errorText->setText(text);
    setCurrentWidget(_error);
}

void LoadStateView::showContent(QWidget *content) {
    if (_content) {
        // removeWidget takes the page out of the stack but does not delete it, hence the separate
        // deleteLater. Each call therefore needs a widget of its own, not the one already shown.
        removeWidget(_content);
        _content->deleteLater();
    }
    _content = content;
    // addWidget makes the stack the parent of the content, which is how ownership passes here.
    addWidget(content);
    setCurrentWidget(content);
}
