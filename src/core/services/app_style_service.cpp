/*
 * Holds the current style in memory and keeps its number in the preferences. `initialize()` takes
 * the stored number through `_applyStoredIndex()`, while `setStyle()` goes the other way:
 * preference first, then the member, then the signal. `getCurrentTheme()` only looks at the
 * member, so it follows whichever of the two ran last.
 */
#include "services/app_style_service.h"

#include "services/preferences.h"

#include <QCoroFuture>

#include <stdexcept>

namespace {
const QString kStyleKey = QStringLiteral("app_style");
constexpr qint64 kDefaultIndex = 1;
} // namespace

AppStyleService &AppStyleService::instance() {
    static AppStyleService *service = new AppStyleService();
    return *service;
}

void AppStyleService::resetForTests() { instance()._currentStyle = AppStyle::cupertino; }

void AppStyleService::_applyStoredIndex(qint64 index) {
    // A value the application never writes falls back to the default style.
    if (index < 0 || index > 2)
        index = kDefaultIndex;
    // The enum's numeric values are what the preference holds, so reordering `AppStyle` would
    // change the meaning of settings already saved, and a fourth style needs the upper bound above
    // raised.
    _currentStyle = static_cast<AppStyle>(index);
}

QCoro::Task<> AppStyleService::initialize() {
    _applyStoredIndex(Preferences::instance().getInt(kStyleKey).value_or(kDefaultIndex));
    emit styleChanged(_currentStyle);
    co_return;
}

QCoro::Task<> AppStyleService::setStyle(AppStyle style) {
    if (style == _currentStyle)
        co_return;
    auto &prefs = Preferences::instance();
    const AppStyle before = _currentStyle;
    prefs.setInt(kStyleKey, static_cast<qint64>(style));
    // Switched only once the file holds it: a style the next start would not find is not shown
    // as chosen.
    const QString failure = co_await prefs.written(kStyleKey);
    if (!failure.isEmpty()) {
        // Puts the earlier number back, so that the preference agrees again with `_currentStyle`,
        // which has not been touched yet.
        prefs.setInt(kStyleKey, static_cast<qint64>(before));
        throw std::runtime_error(failure.toStdString());
    }
    _currentStyle = style;
    qInfo().noquote() << QStringLiteral("界面风格已切换为: ") + appStyleText(style);
    emit styleChanged(style);
}

AppTheme AppStyleService::getCurrentTheme() const {
    switch (_currentStyle) {
    case AppStyle::fluent:
        return getFluentTheme();
    case AppStyle::cupertino:
        return getCupertinoTheme();
    default:
        return getMaterialTheme();
    }
}
