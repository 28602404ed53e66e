#include "record_id.h"

std::optional<qint64> readRecordId(const QString &text) {
    QStringView digits = QStringView(text).trimmed();
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits.front() == u'0' && (digits.at(1) == u'x' || digits.at(1) == u'X')) {
        base = 16;
        digits = digits.mid(2);
    }
    // toLongLong would take blanks, a second sign or (base 0) an octal reading: only digits pass.
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        const bool decimal = c >= u'0' && c <= u'9';
        const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!decimal && !(base == 16 && hex))
            return std::nullopt;
    }
    bool ok = false;
    // The sign goes on before the reading, so the most negative value still fits.
    const qint64 value = (negative ? QStringLiteral("-") + digits.toString() : digits.toString()).toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return value;
}
