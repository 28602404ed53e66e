#pragma once

// The search of the record list screens, as plain functions: the search text's tokens, the
// record-ID reading, the party names a record shows and is found by, and the filter that a
// list's proxy asks for each row. Everything a row is compared by is computed once per
// loading (`RecordSearchEntry`); the filter then only compares.

#include "utils/dates/day_range.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The tokens of a search text: the text trimmed and in lower case, split at every space
// character U+0020 only (a tab or a full-width space stays inside a token), empty pieces
// dropped.
QStringList searchTokens(const QString &text);

// A typed record id as a 64-bit integer: the trimmed text, an optional sign, then decimal
// digits ("010" is ten) or "0x"/"0X" and hexadecimal digits ("-0x10" is -16). Anything else,
// a value out of range included, is no id.
std::optional<qint64> readRecordId(const QString &text);

// The names of one kind of party (customers, suppliers, employees) as the loaded list gives
// them, built once per loading: an id listed twice keeps its first name, and a name listed
// twice stands for its first id.
class PartyNames {
public:
    PartyNames() = default;
    explicit PartyNames(QString unknownName) : _unknown(std::move(unknownName)) {}

    // Adds a party in loaded order; a second party of an id or a name already known adds
    // nothing for it.
    void add(qint64 id, const QString &name);

    template <typename Party>
    static PartyNames of(const QList<Party> &parties, const QString &unknownName) {
        PartyNames names(unknownName);
        for (const Party &party : parties)
            names.add(party.id, party.name);
        return names;
    }

    // The name of the party of `id`; the unknown name for none or an id not loaded.
    QString nameOf(std::optional<qint64> id) const;
    // The id of the first loaded party of this name.
    std::optional<qint64> firstIdNamed(const QString &name) const;

private:
    QString _unknown;
    QHash<qint64, QString> _names;
    QHash<QString, qint64> _ids;
};

// What one record is searched by, computed once per loading.
struct RecordSearchEntry {
    qint64 id = 0;
    // Its search texts, in lower case.
    QStringList texts;
    // Its value for each choice criterion of its screen, in the screen's order (a product name,
    // a party id as text, a creator id as text ...).
    QStringList facets;
    // Its day (recordDay of its date text); none for a text without a readable date.
    std::optional<QDate> day;
};

// What a search keeps, set by the search field, record-ID mode and the advanced filter sheet.
struct RecordSearchCriteria {
    QStringList tokens;
    // For each choice criterion: the value a record's facet must equal, or none when no choice
    // is in force.
    QList<std::optional<QString>> facets;
    // The trimmed record-ID text; empty when none is searched.
    QString recordIdText;
    // A date range; none when none is chosen.
    std::optional<DayRange> range;

    // Whether anything narrows the list: a token, a choice, a record-ID text or a date range.
    bool inForce() const;
    bool operator==(const RecordSearchCriteria &) const = default;
};

// The test of one record against the criteria, prepared once per search.
class RecordFilter {
public:
    RecordFilter() = default;
    explicit RecordFilter(RecordSearchCriteria criteria);

    bool accepts(const RecordSearchEntry &entry) const;
    const RecordSearchCriteria &criteria() const { return _criteria; }

private:
    RecordSearchCriteria _criteria;
    bool _hasRecordId = false;
    std::optional<qint64> _recordId; // none with _hasRecordId: no record passes
};
