#include "views/records/unread_lists_bar.h"

#include "styling/material_colors.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/lists/load_failure_bar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QList<QPointer<QWidget>> unreadBarHeldOff(const QList<QWidget *> &widgets) {
    QList<QPointer<QWidget>> guarded;
    for (QWidget *widget : widgets)
        if (widget)
            guarded.append(widget);
    return guarded;
}

} // namespace

UnreadListsBar::UnreadListsBar(QVBoxLayout *column, QString what, QList<QWidget *> heldOff, Read read)
    : QWidget(column->parentWidget()), _what(std::move(what)), _heldOff(unreadBarHeldOff(heldOff)),
      _readLists(std::move(read)) {
    setObjectName(QStringLiteral("unreadListsBar"));
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    _readingLine = new QLabel(this);
    _readingLine->setObjectName(QStringLiteral("listsReadingText"));
    _readingLine->setTextFormat(Qt::PlainText);
    _readingLine->setWordWrap(true);
    _readingLine->setStyleSheet(QStringLiteral("color: %1;").arg(MaterialColors::grey.shade(700).name()));
    _readingLine->hide();
    lines->addWidget(_readingLine);
    _failureBar = new LoadFailureBar(this);
    _failureBar->textLabel()->setObjectName(QStringLiteral("listsFailureText"));
    _failureBar->retryButton()->setObjectName(QStringLiteral("listsRetryButton"));
    connect(_failureBar, &LoadFailureBar::retryRequested, this, &UnreadListsBar::_start);
    lines->addWidget(_failureBar);
    column->insertWidget(0, this);
    _setHeldOffEnabled(false);
}

void UnreadListsBar::_setHeldOffEnabled(bool enabled) {
    for (const QPointer<QWidget> &widget : _heldOff)
        if (widget)
            widget->setEnabled(enabled);
}

void UnreadListsBar::_start() {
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
    std::function<void()> handOver;
    QString failure;
    try {
        auto read = _readLists();
        handOver = co_await std::move(read);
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
    _holding = false;
    hide();
    _setHeldOffEnabled(true);
    handOver();
    // Taking the lists may have closed the form, and this bar with it.
    if (self)
        deleteLater();
}
