/*
 * Runs the stored function through startInBackground, and lets written() await the future that
 * start() returns.
 */
#include "export/export_text.h"

QFuture<QString> ExportText::start() const {
    return startInBackground(_write, [](const std::function<QString()> &write) { return write(); });
}

QCoro::Task<QString> ExportText::written() const {
    QCoro::Task<QString> text = takenResult(start());
    co_return co_await std::move(text);
}
