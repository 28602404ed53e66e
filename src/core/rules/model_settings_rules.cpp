/*
 * Converts answer lengths and temperatures to slider positions and back, holding no state. Both
 * token conversions take their bound and step count from maxTokensUpper and maxTokensSteps, so
 * they stay on the same scale. Any model text other than reasonerModel counts as the standard
 * kind.
 */
#include "rules/model_settings_rules.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace ModelSettingsRules {

QStringList availableModels() { return {standardModel, reasonerModel}; }

int maxTokensUpper(const QString &model) { return model == reasonerModel ? 64000 : 8192; }

int maxTokensSteps(const QString &model) { return int(std::lround((maxTokensUpper(model) - 500) / 500.0)); }

qint64 maxTokensAt(const QString &model, int position) {
    const int upper = maxTokensUpper(model);
    const int steps = maxTokensSteps(model);
    const double raw = 500.0 + double(std::clamp(position, 0, steps)) * (upper - 500) / steps;
    // Standard position 15 gives raw 8192, or 16.38 units of 500, so the slider's top yields 8000,
    // not 8192.
    return qint64(std::round(raw / 500.0)) * 500; // std::round takes halves away from zero
}

int maxTokensPosition(const QString &model, qint64 value) {
    const int upper = maxTokensUpper(model);
    const qint64 clamped = std::clamp<qint64>(value, 500, upper);
    // On the standard model 4096 gives 3596 × 15 / 7692 = 7.01, position 7, which maxTokensAt
    // reads back as 4000.
    return int(std::lround(double(clamped - 500) * maxTokensSteps(model) / (upper - 500)));
}

qint64 maxTokensAfterSwitch(const QString &oldModel, const QString &newModel, qint64 value) {
    const bool wasReasoner = oldModel == reasonerModel;
    const bool isReasoner = newModel == reasonerModel;
    if (wasReasoner == isReasoner)
        return value;
    if (isReasoner)
        return value > 64000 ? 32000 : value;
    return value > 8192 ? 4096 : value;
}

QString maxTokensText(qint64 value) {
    if (value < 1000)
        return QString::number(value);
    if (value % 1000 == 0)
        return QString::number(value / 1000) + QLatin1Char('K');
    // 1960 becomes "2.0K", while 2000 left above as "2K".
    return QString::number(double(value) / 1000.0, 'f', 1) + QLatin1Char('K');
}

int temperaturePosition(double temperature) {
    // NaN cannot be rounded to a position; it and both infinities go to 0.
    if (!std::isfinite(temperature))
        return 0;
    return std::clamp(int(std::lround(temperature * 10)), 0, 20);
}

double temperatureAt(int position) { return std::clamp(position, 0, 20) / 10.0; }

QString temperatureText(double temperature) { return QString::number(temperature, 'f', 1); }

} // namespace ModelSettingsRules
