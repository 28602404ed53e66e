#pragma once

// QCOMPARE of two JSON values prints both as JSON text when they differ. Without this overload
// QTest's fallback printer prints nothing, and probing it makes the compiler try nlohmann's
// converting operator against every type it knows: seconds of build time in each test program.

#include <nlohmann/json.hpp>

#include <QByteArray>

namespace nlohmann {
inline char *toString(const ordered_json &value) { return qstrdup(value.dump().c_str()); }
} // namespace nlohmann
