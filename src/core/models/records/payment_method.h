#pragma once

#include <QString>

// How a sum of money was paid. The display text is what is stored, sent and read back.
class PaymentMethod {
public:
    enum Value { cash, wechat, bankCard };

    constexpr PaymentMethod(Value v = cash) : _v(v) {}
    constexpr operator Value() const { return _v; }

    // "现金", "微信转账", "银行卡".
    QString displayText() const;
    // The first method whose display text equals `text` exactly; any other text gives `cash`.
    static PaymentMethod fromString(const QString &text);
    // "PaymentMethod.cash": the plain text form, never stored or sent.
    QString toString() const;

private:
    Value _v;
};
