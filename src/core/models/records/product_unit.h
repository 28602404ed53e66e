#pragma once

#include <QString>

// The unit a product is counted in. The display text is what the local table stores, what is
// sent to the server and what is read back.
class ProductUnit {
public:
    enum Value { jin, kilogram, bag, piece, bottle };

    constexpr ProductUnit(Value v = kilogram) : _v(v) {}
    constexpr operator Value() const { return _v; }

    // "斤", "公斤", "袋", "件", "瓶".
    QString displayText() const;
    // The first unit whose display text equals `text` exactly; any other text gives `kilogram`.
    static ProductUnit fromString(const QString &text);
    // "ProductUnit.kilogram": the plain text form, never stored or sent.
    QString toString() const;

private:
    Value _v;
};
