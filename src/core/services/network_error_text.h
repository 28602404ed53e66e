#pragma once

#include <QNetworkReply>
#include <QString>

// What the user reads of a transfer that failed: Qt's own `errorString()` is English ("Unknown
// error", "Connection refused") and sometimes names nothing at all, so screens show this text
// instead and leave Qt's on the console.
QString networkErrorText(QNetworkReply::NetworkError error);
