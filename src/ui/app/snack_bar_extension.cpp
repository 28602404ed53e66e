/*
 * Chooses the window, colour and display time of a short message and hands them to
 * `SnackBar::showOver`. The success, error and warning variants all pass through `showSnackBar`.
 */
#include "app/snack_bar_extension.h"

#include "app/snack_bar.h"

#include <QApplication>
#include <QWidget>

using namespace std::chrono_literals;

namespace {
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kOrange(0xFF, 0x98, 0x00);
} // namespace

SnackBar *showSnackBar(QWidget *context, const QString &message, std::optional<QColor> background,
                       std::optional<std::chrono::milliseconds> duration) {
    // Without a context the active window is used, which is null while no window of the
    // application has focus; callers then get nullptr.
    QWidget *window = context ? context->window() : QApplication::activeWindow();
    if (!window) {
        qInfo().noquote() << QStringLiteral("提示条没有可显示的窗口: ") + message;
        return nullptr;
    }
    return SnackBar::showOver(window, message, background.value_or(kGreen), duration.value_or(2000ms));
}

SnackBar *showSuccessSnackBar(QWidget *context, const QString &message) {
    return showSnackBar(context, message, kGreen, 2000ms);
}

SnackBar *showErrorSnackBar(QWidget *context, const QString &message, std::optional<std::chrono::milliseconds> duration) {
    // The 3000 ms default is filled in here, before `showSnackBar` could apply its own 2000 ms.
    return showSnackBar(context, message, kRed, duration.value_or(3000ms));
}

SnackBar *showWarningSnackBar(QWidget *context, const QString &message) {
    return showSnackBar(context, message, kOrange, 3000ms);
}
