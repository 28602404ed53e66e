/*
 * Runs the suite once per storage mode; each test function gets a fresh workspace, which must
 * exist before makeRepository() is called.
 */
#include "record_contract_test.h"

void RecordContractTest::initTestCase_data() { addStorageModes(); }

void RecordContractTest::init() {
    QFETCH_GLOBAL(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    makeRepository();
}

void RecordContractTest::cleanup() { _ws.reset(); }

void RecordContractTest::checkError(const ApiError &e, const QString &message, const QString &code) {
    QCOMPARE(e.message, message);
    QCOMPARE(e.errorCode.value_or(QString()), code);
}
