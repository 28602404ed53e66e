/*
 * Maps product units to their texts and back through one table.
 */
#include "models/records/product_unit.h"

#include <array>

namespace {
struct UnitText {
    const char *name;
    const char *display;
};
// The rows must keep the order of `Value`, which indexes them both ways: "袋" is found at 2 and
// becomes `bag`. Reordering one alone would change stored units' meaning.
constexpr std::array<UnitText, 5> kUnits{{
    {"jin", "斤"},
    {"kilogram", "公斤"},
    {"bag", "袋"},
    {"piece", "件"},
    {"bottle", "瓶"},
}};
} // namespace

QString ProductUnit::displayText() const { return QString::fromUtf8(kUnits[_v].display); }

ProductUnit ProductUnit::fromString(const QString &text) {
    for (std::size_t i = 0; i < kUnits.size(); ++i)
        if (text == QString::fromUtf8(kUnits[i].display))
            return ProductUnit(Value(i));
    return kilogram;
}

QString ProductUnit::toString() const { return QStringLiteral("ProductUnit.") + QString::fromLatin1(kUnits[_v].name); }
