#pragma once

#include <QColor>
#include <QString>

#include <chrono>
#include <optional>

class QWidget;
class SnackBar;

// The one way a screen shows a short message at its bottom. `context` is any widget of the
// screen; the bar is laid over its window. Each call first removes the bar shown there now.
// Default: Material green (#4CAF50) for 2 s.
SnackBar *showSnackBar(QWidget *context, const QString &message, std::optional<QColor> background = std::nullopt,
                       std::optional<std::chrono::milliseconds> duration = std::nullopt);
// Material green, 2 s.
SnackBar *showSuccessSnackBar(QWidget *context, const QString &message);
// Material red (#F44336), 3 s unless told otherwise.
SnackBar *showErrorSnackBar(QWidget *context, const QString &message,
                            std::optional<std::chrono::milliseconds> duration = std::nullopt);
// Material orange (#FF9800), 3 s.
SnackBar *showWarningSnackBar(QWidget *context, const QString &message);
// The toolkit's plain bar: only the text, in the default dark grey, 4 s unless told otherwise.
SnackBar *showPlainSnackBar(QWidget *context, const QString &message,
                            std::optional<std::chrono::milliseconds> duration = std::nullopt);
