#pragma once

#include <QString>
#include <QStringList>

// The data assistant's model settings: the two models, their bounds for the maximum answer
// length, the positions of the sliders and the texts they show.
namespace ModelSettingsRules {

inline const QString standardModel = QStringLiteral("deepseek-chat");
inline const QString reasonerModel = QStringLiteral("deepseek-reasoner");
QStringList availableModels();

// 64000 for the reasoning model, else 8192.
int maxTokensUpper(const QString &model);
// The slider's steps from 500 to the bound: 127 for the reasoning model, 15 for the standard one.
int maxTokensSteps(const QString &model);
// The value a slider position stands for: 500 + k × (bound − 500) / steps, rounded to the
// nearest 500 (halves away from zero).
qint64 maxTokensAt(const QString &model, int position);
// The position that shows `value`: the value clamped into 500 to the bound.
int maxTokensPosition(const QString &model, qint64 value);
// The value after a switch of model: lowered into the new kind's bound only when the kind
// changed (above 64000 to 32000 for the reasoning model, above 8192 to 4096 for the standard).
qint64 maxTokensAfterSwitch(const QString &oldModel, const QString &newModel, qint64 value);
// "500" under 1000; else thousands with one decimal unless whole, then "K": 4096 "4.1K",
// 32000 "32K", 1500 "1.5K".
QString maxTokensText(qint64 value);

// The temperature slider: positions 0 to 20 of 0.1 each; a stored value outside 0 to 2 stands
// at the nearer end.
int temperaturePosition(double temperature);
double temperatureAt(int position);
// One decimal: "0.4", "1.0".
QString temperatureText(double temperature);

} // namespace ModelSettingsRules
