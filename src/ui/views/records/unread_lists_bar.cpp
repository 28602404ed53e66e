#include "views/records/unread_lists_bar.h"

#include "styling/material_colors.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/lists/load_failure_bar.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

UnreadListsBar::UnreadListsBar(QString what, std::function<QCoro::Task<>()> read, QWidget *parent)
    : QWidget(parent), _what(std::move(what)), _readLists(std::move(read)) {
    setObjectName(QStringLiteral("unreadListsBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _readingLine = new QLabel(this);
    _readingLine->setObjectName(QStringLiteral("listsReadingText"));
    _readingLine->setTextFormat(Qt::PlainText);
    _readingLine->setWordWrap(true);
    _readingLine->setStyleSheet(QStringLiteral("color: %1;").arg(MaterialColors::grey.shade(700).name()));
    _readingLine->hide();
    column->addWidget(_readingLine);
    _failureBar = new LoadFailureBar(this);
    _failureBar->textLabel()->setObjectName(QStringLiteral("listsFailureText"));
    _failureBar->retryButton()->setObjectName(QStringLiteral("listsRetryButton"));
    connect(_failureBar, &LoadFailureBar::retryRequested, this, &UnreadListsBar::start);
    column->addWidget(_failureBar);
}

void UnreadListsBar::start() {
    if (!_reading)
        detached(_read(), QStringLiteral("读取列表失败: "));
}

QCoro::Task<> UnreadListsBar::_read() {
    const QPointer<UnreadListsBar> self(this);
    _reading = true;
    _failureBar->hide();
    _readingLine->setText(QStringLiteral("正在读取") + _what + QStringLiteral("…"));
    _readingLine->show();
    show();
    QString failure;
    try {
        auto read = _readLists();
        co_await std::move(read);
    } catch (const std::exception &e) {
        failure = failureMessage(e);
    }
    if (!self)
        co_return;
    _reading = false;
    _readingLine->hide();
    if (!failure.isEmpty()) {
        qInfo().noquote() << _what + QStringLiteral("读取失败: ") + failure;
        _failureBar->showFailure(_what + QStringLiteral("读取失败：") + failure);
        co_return;
    }
    hide();
    emit listsRead();
}
