#include "record_contract_test.h"

#include "repositories/repository_base.h"

#include <atomic>
#include <chrono>

namespace {
// A clock that moves on by a millisecond at every reading, so that creation times order rows.
Clock steppingClock() {
    auto ticks = std::make_shared<std::atomic<int>>(0);
    const auto start = std::chrono::system_clock::now();
    return [ticks, start] { return start + std::chrono::milliseconds(++*ticks); };
}
} // namespace

void RecordContractTest::initTestCase_data() { addStorageModes(); }

void RecordContractTest::init() {
    QFETCH_GLOBAL(StorageMode, mode);
    RepositoryBase::setClockForTests(steppingClock());
    _ws = std::make_unique<DualModeWorkspace>(mode);
    makeRepository();
}

void RecordContractTest::cleanup() {
    _ws.reset();
    RepositoryBase::setClockForTests({});
}

void RecordContractTest::checkError(const ApiError &e, const QString &message, const QString &code) {
    QCOMPARE(e.message, message);
    QCOMPARE(e.errorCode.value_or(QString()), code);
}
