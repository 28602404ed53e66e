/*
 * Reads typed search text and record ids into comparable values, and tests entries against them. A
 * RecordFilter takes its criteria over and reads the id text once on construction; accepts then
 * requires tokens, choices, id and day to pass together. Comparison with the entry texts is
 * case-sensitive, so it relies on searchTokens and those texts both being in lower case.
 */
#include "books/record_search.h"

#include <limits>

namespace {

// Works unsigned because the size of the smallest qint64, 2^63, does not fit a qint64;
// readRecordId applies the sign. No digits give none, so a lone "-" is no id.
std::optional<quint64> magnitude(QStringView digits, int base) {
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        int digit = -1;
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // Tested before multiplying, since unsigned overflow would wrap silently. In base 10,
        // 1844674407370955161 may still take a 5 but not a 6.
        if (value > (std::numeric_limits<quint64>::max() - quint64(digit)) / quint64(base))
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
    }
    return value;
}

} // namespace

QStringList searchTokens(const QString &text) {
    return text.trimmed().toLower().split(QChar(u' '), Qt::SkipEmptyParts);
}

std::optional<qint64> readRecordId(const QString &text) {
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    int base = 10;
    // A bare "0x" is too short for the prefix, stays decimal and fails at the "x".
    if (rest.size() > 2 && rest.front() == u'0' && (rest.at(1) == u'x' || rest.at(1) == u'X')) {
        base = 16;
        rest = rest.mid(2);
    }
    const std::optional<quint64> value = magnitude(rest, base);
    if (!value)
        return std::nullopt;
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    if (!negative)
        return *value <= maxPositive ? std::optional<qint64>(qint64(*value)) : std::nullopt;
    // Handled apart because 2^63 cannot be converted and then negated within qint64.
    if (*value == maxPositive + 1)
        return std::numeric_limits<qint64>::min();
    return *value <= maxPositive ? std::optional<qint64>(-qint64(*value)) : std::nullopt;
}

// The maps are checked separately: after (1, "A") and then (1, "B"), id 1 still shows "A", yet "B"
// also finds id 1.
void PartyNames::add(qint64 id, const QString &name) {
    if (!_names.contains(id))
        _names.insert(id, name);
    if (!_ids.contains(name))
        _ids.insert(name, id);
}

QString PartyNames::nameOf(std::optional<qint64> id) const {
    if (!id)
        return _unknown;
    const auto it = _names.constFind(*id);
    return it == _names.constEnd() ? _unknown : *it;
}

std::optional<qint64> PartyNames::firstIdNamed(const QString &name) const {
    const auto it = _ids.constFind(name);
    return it == _ids.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

bool RecordSearchCriteria::inForce() const {
    if (!tokens.isEmpty() || !recordIdText.isEmpty() || range)
        return true;
    for (const std::optional<QString> &facet : facets)
        if (facet)
            return true;
    return false;
}

RecordFilter::RecordFilter(RecordSearchCriteria criteria) : _criteria(std::move(criteria)) {
    // Kept apart from the parsed value so that "12a" matches no record instead of switching the id
    // test off.
    _hasRecordId = !_criteria.recordIdText.isEmpty();
    if (_hasRecordId)
        _recordId = readRecordId(_criteria.recordIdText);
}

bool RecordFilter::accepts(const RecordSearchEntry &entry) const {
    for (const QString &token : _criteria.tokens) {
        bool found = false;
        for (const QString &text : entry.texts)
            if (text.contains(token)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    for (qsizetype i = 0; i < _criteria.facets.size(); ++i) {
        const std::optional<QString> &wanted = _criteria.facets.at(i);
        // An entry with too few facets fails a choice made beyond its end.
        if (wanted && (i >= entry.facets.size() || entry.facets.at(i) != *wanted))
            return false;
    }
    if (_hasRecordId && (!_recordId || entry.id != *_recordId))
        return false;
    if (_criteria.range && _criteria.range->isBounded() && (!entry.day || !_criteria.range->contains(*entry.day)))
        return false;
    return true;
}
