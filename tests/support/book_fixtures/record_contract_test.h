#pragma once

// The frame of a repository contract suite: every test function runs twice, in a local
// workspace (QTest data "local") and in a server workspace on the fake server ("server"),
// each time in a fresh DualModeWorkspace.

#include "dual_mode_workspace.h"

#include <QObject>
#include <QtTest>

#include <memory>

class RecordContractTest : public QObject {
    Q_OBJECT

protected:
    // Makes the suite's repository anew: a repository holds the process-wide services of the
    // moment it is made, and every test case makes them anew.
    virtual void makeRepository() = 0;
    DualModeWorkspace &ws() { return *_ws; }
    // Makes the other workspace, or the first one again, the current one.
    void switchWorkspace(bool other) { _ws->switchWorkspace(other); }
    static void checkError(const ApiError &e, const QString &message, const QString &code);

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

private:
    std::unique_ptr<DualModeWorkspace> _ws;
};

// The first lines of a test that looks at what only one storage mode has.
#define LOCAL_ONLY()                                                                                                   \
    if (ws().isServer())                                                                                               \
    QSKIP("the local database only")
#define SERVER_ONLY()                                                                                                  \
    if (!ws().isServer())                                                                                              \
        QSKIP("the server mode only");                                                                                 \
    FAKE_SERVER_ONLY(ws(), "scripts its answers or reads its request log")
