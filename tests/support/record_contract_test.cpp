#include "record_contract_test.h"

#include "services/api_service.h"

void RecordContractTest::initTestCase_data() {
    QTest::addColumn<bool>("server");
    QTest::newRow("local") << false;
    QTest::newRow("server") << true;
}

void RecordContractTest::init() {
    QFETCH_GLOBAL(bool, server);
    _ws = std::make_unique<RecordWorkspace>(server ? RecordWorkspace::Mode::Server : RecordWorkspace::Mode::Local);
    makeRepository();
}

void RecordContractTest::cleanup() { _ws.reset(); }

void RecordContractTest::switchWorkspace(bool other) {
    ApiService::instance().setWorkspaceId(other ? _ws->otherWorkspaceId() : _ws->workspaceId(), QStringLiteral("店"),
                                          _ws->isServer() ? QStringLiteral("server") : QStringLiteral("local"));
}

void RecordContractTest::checkError(const ApiError &e, const QString &message, const QString &code) {
    QCOMPARE(e.message, message);
    QCOMPARE(e.errorCode.value_or(QString()), code);
}
