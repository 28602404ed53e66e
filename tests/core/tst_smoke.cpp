/*
 * Pins the user-agent version to an exact literal, which must change together with it.
 */
#include "constants/app_version.h"

#include <QtTest>

class TstSmoke : public QObject {
    Q_OBJECT
private slots:
    void versionForUserAgent() { QCOMPARE(AppVersion::versionForUserAgent(), QStringLiteral("2.4.0")); }
};

QTEST_GUILESS_MAIN(TstSmoke)
#include "tst_smoke.moc"
