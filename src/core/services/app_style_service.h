#pragma once

#include "models/app_style.h"
#include "models/app_theme.h"

#include <QObject>

#include <QCoroTask>

// Keeps the chosen visual style, stores it between runs under the preference "app_style" and
// builds the theme of the style. One process-wide instance, made on first use and never
// destroyed; `styleChanged` is emitted once for every change, synchronously.
class AppStyleService : public QObject {
    Q_OBJECT
public:
    static AppStyleService &instance();

    AppStyle currentStyle() const { return _currentStyle; }

    // Reads "app_style" (absent, not an integer or out of range: cupertino), makes it current
    // and notifies.
    QCoro::Task<> initialize();
    // Stores the index of `style`, makes it current once the settings' file holds it, then
    // notifies; the current style again does nothing at all. Throws std::runtime_error with the
    // reason when the file refused it: the style then stays as it was.
    QCoro::Task<> setStyle(AppStyle style);

    // A new theme object on every call.
    AppTheme getCurrentTheme() const;
    static AppTheme getMaterialTheme();
    static AppTheme getCupertinoTheme();
    static AppTheme getFluentTheme();

    // Back to the state of a fresh process (cupertino, nothing read). Tests only.
    static void resetForTests();

signals:
    void styleChanged(AppStyle style);

private:
    AppStyleService() = default;
    void _applyStoredIndex(qint64 index);

    AppStyle _currentStyle = AppStyle::cupertino;
};
