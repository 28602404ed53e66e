#pragma once

#include <QString>

// The three visual styles, in the order of their stored index.
enum class AppStyle { material = 0, cupertino = 1, fluent = 2 };

// "AppStyle.material", "AppStyle.cupertino", "AppStyle.fluent".
inline QString appStyleText(AppStyle style) {
    switch (style) {
    case AppStyle::material:
        return QStringLiteral("AppStyle.material");
    case AppStyle::cupertino:
        return QStringLiteral("AppStyle.cupertino");
    case AppStyle::fluent:
        return QStringLiteral("AppStyle.fluent");
    }
    return {};
}
