#pragma once

#include <QDebug>
#include <QString>

// One diagnostic line on the console, as it stands (no quotes added). Never with a token,
// password or API key in it.
inline void printLine(const QString &line) { qInfo().noquote() << line; }
