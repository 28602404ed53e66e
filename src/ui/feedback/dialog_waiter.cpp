/*
 * Turns a dialog's closing or destruction into one result a coroutine can await.
 */
#include "feedback/dialog_waiter.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

#include <memory>

DialogWaiter::DialogWaiter(QDialog *dialog) {
    connect(dialog, &QDialog::finished, this, &DialogWaiter::done);
    // Deleting an open dialog emits no finished signal, so without this the coroutine would stay
    // suspended.
    connect(dialog, &QObject::destroyed, this, [this] { emit done(QDialog::Rejected); });
}

QCoro::Task<int> DialogWaiter::finished(QDialog *dialog) {
    const std::unique_ptr<DialogWaiter> waiter(new DialogWaiter(dialog));
    const int result = co_await qCoro(waiter.get(), &DialogWaiter::done);
    co_return result;
}
