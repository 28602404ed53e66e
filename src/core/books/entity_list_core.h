#pragma once

// The searching, ordering and letter index of the master-data lists (customers, suppliers,
// employees, products). Each list loads every record at once and then filters, sorts and
// indexes them here on every keystroke, so the costly parts are done once: the lower-case
// search texts once per load (EntitySearchTexts), the pinyin key and letter once per name and
// the instant once per date text (EntitySortKeys). The pass itself only compares.
//
//   EntitySortKeys keys;                                   // lives as long as the screen
//   SortedEntities<Customer> sorted(partySearchTexts);
//   sorted.setRecords(customers, "name", true, keys);      // per load and per sort choice
//   const QList<Customer> rows = sorted.filtered(filter);  // per keystroke
//   const LetterIndex index = buildLetterIndex(rows, "name", keys);
//
// A record type T has `id` and `userId` (qint64), `name` (QString) and `created_at`,
// `updated_at` (std::optional<QString>).

#include "books/entity_sort.h"
#include "books/record_search.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "utils/background_work.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What the user asked of the list: the search field's text, whether it takes a record id,
// and the creator filter.
struct EntityFilter {
    QString searchText;
    bool idMode = false;
    std::optional<qint64> creatorId;

    // A non-blank search text or a creator filter.
    bool isActive() const { return !searchText.trimmed().isEmpty() || creatorId.has_value(); }
    bool operator==(const EntityFilter &) const = default;
};

// The lower-cased texts a search looks in, per row of one load, in the rows' order.
struct EntitySearchTexts {
    QList<QStringList> rows;

    // `textsOf(record)` gives the record's searched texts; they are lower-cased here.
    template <typename T, typename TextsOf>
    static EntitySearchTexts of(const QList<T> &records, TextsOf textsOf) {
        EntitySearchTexts out;
        out.rows.reserve(records.size());
        for (const T &record : records) {
            QStringList texts = textsOf(record);
            for (QString &text : texts)
                text = text.toLower();
            out.rows.push_back(std::move(texts));
        }
        return out;
    }
};

// A customer's, supplier's or employee's searched texts: the name and the note (none as "").
QStringList partySearchTexts(const Party &party);
// A product's searched texts: the name and the description (none as "").
QStringList productSearchTexts(const Product &product);

// Whether a row passes the search and creator filter. `lowerQuery` is the trimmed, lower-cased
// search text; `id` the record id the search text reads as in ID mode.
bool entityRowPasses(qint64 rowId, qint64 rowUserId, const QStringList &lowerTexts, const QString &lowerQuery,
                     bool idMode, const std::optional<qint64> &id, const std::optional<qint64> &creatorId);

// The rows of `records` that pass `filter`, in their order, as a new list. In ID mode a text
// that reads as no record id (see readRecordId) leaves no row; otherwise a row passes when one
// of its texts contains the lower-cased text (a plain substring test, no pinyin).
template <typename T>
QList<T> filterEntities(const QList<T> &records, const EntitySearchTexts &texts, const EntityFilter &filter) {
    const QString query = filter.searchText.trimmed();
    const QString lowerQuery = query.toLower();
    const std::optional<qint64> id = filter.idMode && !query.isEmpty() ? readRecordId(query) : std::nullopt;
    QList<T> out;
    if (filter.idMode && !query.isEmpty() && !id)
        return out;
    static const QStringList none;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const T &record = records.at(i);
        const QStringList &rowTexts = i < texts.rows.size() ? texts.rows.at(i) : none;
        if (entityRowPasses(record.id, record.userId, rowTexts, lowerQuery, filter.idMode, id, filter.creatorId))
            out.push_back(record);
    }
    return out;
}

// The line that stands in for a list's count while its pages come in:
// "正在加载 35,000 / 100,000" (digits grouped by three).
QString loadProgressText(qsizetype loaded, qsizetype total);

// The sort menu's entries, value and label, in the menu's order: "name_asc" "拼音升序" …
// "id_desc" "序号降序".
const QList<std::pair<QString, QString>> &entitySortMenuEntries();

// A sort choice split at "_": exactly two parts give the field and whether the direction is
// "asc"; anything else ("name", "a_b_c") is no choice.
struct EntitySortSelection {
    QString field;
    bool ascending = true;
};
std::optional<EntitySortSelection> parseEntitySortSelection(const QString &value);
// The menu value of the current order: "name_asc", "created_desc", …
QString entitySortValue(const QString &field, bool ascending);

// The pinyin key and index letter of each name and the instant of each date text, computed
// once and kept for the life of the list.
class EntitySortKeys {
public:
    // By value: a reference into the cache would not survive the next name it learns.
    QString pinyinKey(const QString &name) { return _name(name).key; }
    QString indexLetter(const QString &name) { return _name(name).letter; }
    // Milliseconds since the epoch as compareDateString reads the text: null, empty and
    // unreadable texts are the epoch.
    qint64 instant(const std::optional<QString> &text);

    qsizetype cachedNames() const { return _names.size(); }

private:
    struct NameKeys {
        QString key;
        QString letter;
    };
    const NameKeys &_name(const QString &name);

    QHash<QString, NameKeys> _names;
    QHash<QString, qint64> _instants;
};

// One record's sort values, read once per sort.
struct EntitySortRow {
    qint64 id = 0;
    qint64 created = 0;
    qint64 updated = 0;
    QString pinyinKey;
    const QString *name = nullptr; // the record's own, which outlives the sort
};

// The party-list order of two rows by `field` ("created", "updated", "id", anything else by
// name): negative, 0 or positive; the result is negated when descending. Dates compare as
// compareDateString does; names by pinyin key, then by the names' own code units.
int compareEntitySortRows(const EntitySortRow &a, const EntitySortRow &b, const QString &field, bool ascending);

template <typename T>
EntitySortRow entitySortRow(const T &record, EntitySortKeys &keys) {
    return EntitySortRow{record.id, keys.instant(record.created_at), keys.instant(record.updated_at),
                         keys.pinyinKey(record.name), &record.name};
}

// A product's dates are `createdAt` and `updatedAt`.
inline EntitySortRow entitySortRow(const Product &product, EntitySortKeys &keys) {
    return EntitySortRow{product.id, keys.instant(product.createdAt), keys.instant(product.updatedAt),
                         keys.pinyinKey(product.name), &product.name};
}

// The comparison of two records (see compareEntitySortRows).
template <typename T>
int compareEntities(const T &a, const T &b, const QString &field, bool ascending, EntitySortKeys &keys) {
    return compareEntitySortRows(entitySortRow(a, keys), entitySortRow(b, keys), field, ascending);
}

// Sorts `records` in place in the party-list order; each record's values are read once.
template <typename T>
void sortEntities(QList<T> &records, const QString &field, bool ascending, EntitySortKeys &keys) {
    std::vector<std::pair<EntitySortRow, qsizetype>> rows;
    rows.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        rows.emplace_back(entitySortRow(records.at(i), keys), i);
    // Stable: rows with equal values keep the order they were loaded in.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        return compareEntitySortRows(a.first, b.first, field, ascending) < 0;
    });
    QList<T> sorted;
    sorted.reserve(records.size());
    for (const auto &row : rows)
        sorted.push_back(std::move(records[row.second]));
    records = std::move(sorted);
}

// The loaded records kept in the list's order, with their search texts in that order. The
// order is made when the records or the sort choice change; a keystroke only filters, which
// keeps the order, so what it shows is the same as sorting the filtered rows (the sort is
// stable) without sorting 100,000 rows per key.
template <typename T>
class SortedEntities {
public:
    using TextsOf = std::function<QStringList(const T &)>;

    explicit SortedEntities(TextsOf textsOf) : _textsOf(std::move(textsOf)) {}

    void setRecords(QList<T> records, const QString &field, bool ascending, EntitySortKeys &keys) {
        _loaded = std::move(records);
        _sort(field, ascending, keys);
    }
    void setOrder(const QString &field, bool ascending, EntitySortKeys &keys) { _sort(field, ascending, keys); }

    // The rows that pass `filter`, in the list's order, as a new list.
    QList<T> filtered(const EntityFilter &filter) const { return filterEntities(_records, _texts, filter); }
    const QList<T> &records() const { return _records; }
    // The records as they were given.
    const QList<T> &loaded() const { return _loaded; }

private:
    // From the loaded order each time, so equal rows stand as they were loaded whatever the
    // order before.
    void _sort(const QString &field, bool ascending, EntitySortKeys &keys) {
        _records = _loaded;
        sortEntities(_records, field, ascending, keys);
        _texts = EntitySearchTexts::of(_records, _textsOf);
    }

    TextsOf _textsOf;
    QList<T> _loaded;
    QList<T> _records;
    EntitySearchTexts _texts;
};

// The letter index of sorted rows: the letters in the order of their first row, each with
// that row. Only the name order has one; `currentLetter` is the first letter, or none.
struct LetterIndex {
    QStringList letters;
    QHash<QString, int> firstIndex;
    std::optional<QString> currentLetter;
};

template <typename T>
LetterIndex buildLetterIndex(const QList<T> &sorted, const QString &sortField, EntitySortKeys &keys) {
    LetterIndex index;
    if (sortField != QLatin1String("name"))
        return index;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QString letter = keys.indexLetter(sorted.at(i).name);
        if (!index.firstIndex.contains(letter)) {
            index.firstIndex.insert(letter, int(i));
            index.letters.push_back(letter);
        }
    }
    if (!index.letters.isEmpty())
        index.currentLetter = index.letters.first();
    return index;
}

// What a list shows after a filter pass: the rows that pass, their letter index and, in name
// order, the heading above each row: its index letter above the first row of each run of one
// letter, "" elsewhere (none in any other order). A pass off the UI thread makes the headings
// there: for 100,000 rows they took the UI thread most of a frame.
template <typename T>
struct ShownRows {
    QList<T> rows;
    LetterIndex index;
    QStringList headings;
};

// The rows of `sorted` that pass `filter` and `keep` (none keeps every row), in their order.
template <typename T>
ShownRows<T> shownRowsOf(const SortedEntities<T> &sorted, EntitySortKeys &keys, const QString &field,
                         const EntityFilter &filter, const std::function<bool(const T &)> &keep = {}) {
    ShownRows<T> out;
    out.rows = sorted.filtered(filter);
    if (keep)
        out.rows.removeIf([&keep](const T &record) { return !keep(record); });
    out.index = buildLetterIndex(out.rows, field, keys);
    if (!out.index.letters.isEmpty()) {
        out.headings.reserve(out.rows.size());
        QString previous;
        for (const T &record : std::as_const(out.rows)) {
            QString letter = keys.indexLetter(record.name);
            out.headings.push_back(out.headings.isEmpty() || letter != previous ? letter : QString());
            previous = std::move(letter);
        }
    }
    return out;
}

// A loaded list sorted, filtered and indexed off the UI thread: the screen's sorted list with
// the new records in order, its keys cache with what the sort learnt (the pinyin keys of a long
// list are the costly part), and what the list shows for the filter the pass was given. The
// screen swaps them in when the pass is done, so the UI thread only hands the rows to its model.
template <typename T>
struct SortedLoad {
    SortedEntities<T> sorted;
    EntitySortKeys keys;
    ShownRows<T> shown;
};

// The records come as the pages they were read in, joined on the pool's thread: a list that is
// still growing on the UI thread would otherwise be copied there when it next grows.
template <typename T>
QCoro::Task<SortedLoad<T>> sortPagesOffThread(SortedEntities<T> sorted, QList<QList<T>> pages, QString field,
                                          bool ascending, EntitySortKeys keys, EntityFilter filter = {},
                                          std::function<bool(const T &)> keep = {}) {
    struct Job {
        SortedLoad<T> load;
        QList<QList<T>> pages;
        QString field;
        bool ascending;
        EntityFilter filter;
        std::function<bool(const T &)> keep;
    };
    Job job{{std::move(sorted), std::move(keys), {}}, std::move(pages), std::move(field), ascending,
            std::move(filter), std::move(keep)};
    return runInBackground(std::move(job), [](const Job &in) {
        QList<T> records;
        if (in.pages.size() == 1) {
            records = in.pages.first();
        } else {
            qsizetype count = 0;
            for (const QList<T> &page : in.pages)
                count += page.size();
            records.reserve(count);
            for (const QList<T> &page : in.pages)
                records.append(page);
        }
        SortedLoad<T> out = in.load;
        out.sorted.setRecords(std::move(records), in.field, in.ascending, out.keys);
        out.shown = shownRowsOf(out.sorted, out.keys, in.field, in.filter, in.keep);
        return out;
    });
}

template <typename T>
QCoro::Task<SortedLoad<T>> sortOffThread(SortedEntities<T> sorted, QList<T> records, QString field, bool ascending,
                                     EntitySortKeys keys, EntityFilter filter = {},
                                     std::function<bool(const T &)> keep = {}) {
    return sortPagesOffThread(std::move(sorted), QList<QList<T>>{std::move(records)}, std::move(field), ascending,
                              std::move(keys), std::move(filter), std::move(keep));
}

// Lets `old` go on a thread of the pool: the rows and keys of a 100,000-record list take longer
// to free than a frame lasts. It must share no data that has to end on the UI thread.
template <typename T>
void releaseOffThread(T old) {
    runInBackground(std::move(old), [](const T &) {});
}

// A row the list has laid out: its index and its leading and trailing edges as fractions of
// the viewport's height (0 the top, 1 the bottom).
struct VisibleRow {
    int index = 0;
    double leading = 0;
    double trailing = 0;
};

// The row at the top of the viewport: of the rows that reach into it (trailing edge above 0),
// ordered by leading edge and then index, the first that starts at or below the top, else
// (a row covers the top) the first of them. None when no row is left or the chosen index lies
// outside a list of `rowCount` rows.
std::optional<int> chooseTopVisibleRow(QList<VisibleRow> rows, int rowCount);
