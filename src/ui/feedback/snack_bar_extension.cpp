/*
 * Resolves a window and fills in colour and duration before handing the message to
 * SnackBar::showOver. The success, error, warning and plain variants differ only in the colour and
 * duration they pass to showSnackBar, so the window lookup and its failure case live there alone.
 */
#include "feedback/snack_bar_extension.h"

#include "feedback/snack_bar.h"
#include "styling/component_styles.h"

#include <QApplication>
#include <QWidget>

using namespace std::chrono_literals;

SnackBar *showSnackBar(QWidget *context, const QString &message, std::optional<QColor> background,
                       std::optional<std::chrono::milliseconds> duration) {
    // The active window stands in only for a null context, and is itself null when no window of
    // the application has focus. Then the message goes to the log and the caller gets nullptr.
    QWidget *window = context ? context->window() : QApplication::activeWindow();
    if (!window) {
        qInfo().noquote() << QStringLiteral("提示条没有可显示的窗口: ") + message;
        return nullptr;
    }
    return SnackBar::showOver(window, message, background.value_or(ComponentStyles::brand().accent), duration.value_or(2000ms));
}

SnackBar *showSuccessSnackBar(QWidget *context, const QString &message) {
    return showSnackBar(context, message, ComponentStyles::brand().accent, 2000ms);
}

SnackBar *showErrorSnackBar(QWidget *context, const QString &message, std::optional<std::chrono::milliseconds> duration) {
    return showSnackBar(context, message, ComponentStyles::brand().error, duration.value_or(3000ms));
}

SnackBar *showWarningSnackBar(QWidget *context, const QString &message) {
    return showSnackBar(context, message, ComponentStyles::brand().warning, 3000ms);
}

SnackBar *showPlainSnackBar(QWidget *context, const QString &message, std::optional<std::chrono::milliseconds> duration) {
    return showSnackBar(context, message, QColor(0x32, 0x32, 0x32), duration.value_or(4000ms));
}
