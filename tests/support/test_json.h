#pragma once

// What every test program needs of the JSON type beyond the library's own headers. This header
// is part of the test programs' precompiled header, so what it instantiates is compiled once for
// all of them.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QMetaType>

namespace nlohmann {
// QCOMPARE of two JSON values prints both as JSON text when they differ. Without this overload
// QTest's fallback printer prints nothing, and probing for it makes the compiler try nlohmann's
// converting operator against every type it knows: seconds of build time in each program.
inline char *toString(const ordered_json &value) { return qstrdup(value.dump().c_str()); }
} // namespace nlohmann

// Test data columns hold JSON values.
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace TestJson {
// The meta-types of test data columns, signal spies and variants that hold JSON: their
// interfaces probe every operator of the type, some two seconds of compiling each.
inline void instantiateMetaTypes() {
    (void)QMetaType::fromType<nlohmann::ordered_json>();
    (void)QMetaType::fromType<QList<nlohmann::ordered_json>>();
}
} // namespace TestJson
