/*
 * Holds the rules behind the party and product lists: which rows a search keeps, how they are
 * ordered, and which row counts as the top one on screen. Sorting works on prepared rows:
 * EntitySortKeys computes dates and pinyin keys once per distinct text, and compareEntitySortRows
 * then compares only ready values. The sort choice travels as one text, "field_direction", which
 * entitySortValue builds and parseEntitySortSelection takes apart.
 */
#include "books/entity_list_core.h"

#include <QLocale>

QStringList partySearchTexts(const Party &party) { return {party.name, party.note.value_or(QString())}; }

QStringList productSearchTexts(const Product &product) {
    return {product.name, product.description.value_or(QString())};
}

bool entityRowPasses(qint64 rowId, qint64 rowUserId, const QStringList &lowerTexts, const QString &lowerQuery,
                     bool idMode, const std::optional<qint64> &id, const std::optional<qint64> &creatorId) {
    // The creator filter applies even when the query is empty.
    if (creatorId && rowUserId != *creatorId)
        return false;
    if (lowerQuery.isEmpty())
        return true;
    // In id mode the texts are ignored, and a query that gave no id matches no row.
    if (idMode)
        return id && rowId == *id;
    // The search is case-sensitive, so the caller must lower both the texts and the query
    // beforehand.
    return std::any_of(lowerTexts.cbegin(), lowerTexts.cend(),
                       [&](const QString &text) { return text.contains(lowerQuery); });
}

QString loadProgressText(qsizetype loaded, qsizetype total) {
    // A fixed locale groups thousands the same way on every system: 12345 becomes "12,345".
    const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("正在加载 %1 / %2").arg(grouped.toString(qlonglong(loaded)), grouped.toString(qlonglong(total)));
}

const QList<std::pair<QString, QString>> &entitySortMenuEntries() {
    static const QList<std::pair<QString, QString>> entries{
        {QStringLiteral("name_asc"), QStringLiteral("拼音升序")},
        {QStringLiteral("name_desc"), QStringLiteral("拼音降序")},
        {QStringLiteral("created_asc"), QStringLiteral("创建时间升序")},
        {QStringLiteral("created_desc"), QStringLiteral("创建时间降序")},
        {QStringLiteral("updated_asc"), QStringLiteral("更新时间升序")},
        {QStringLiteral("updated_desc"), QStringLiteral("更新时间降序")},
        {QStringLiteral("id_asc"), QStringLiteral("序号升序")},
        {QStringLiteral("id_desc"), QStringLiteral("序号降序")},
    };
    return entries;
}

std::optional<EntitySortSelection> parseEntitySortSelection(const QString &value) {
    const QStringList parts = value.split(u'_');
    // Exactly one underscore is accepted, so a field name must not contain one: "name_asc" parses,
    // "name" does not.
    if (parts.size() != 2)
        return std::nullopt;
    // Any direction other than "asc" means descending, and the field is not checked; the
    // comparison sorts an unknown field by name.
    return EntitySortSelection{parts.at(0), parts.at(1) == QLatin1String("asc")};
}

QString entitySortValue(const QString &field, bool ascending) {
    return field + (ascending ? QStringLiteral("_asc") : QStringLiteral("_desc"));
}

qint64 EntitySortKeys::instant(const std::optional<QString> &text) {
    // A missing time sorts as 0, the start of 1970.
    if (!text || text->isEmpty())
        return 0;
    auto it = _instants.constFind(*text);
    if (it == _instants.constEnd())
        it = _instants.insert(*text, EntitySort::_tryParseDate(*text).toMSecsSinceEpoch());
    return *it;
}

// The reference points into the cache; use it before the next call, which may insert.
const EntitySortKeys::NameKeys &EntitySortKeys::_name(const QString &name) {
    auto it = _names.constFind(name);
    if (it == _names.constEnd()) {
        QString key = EntitySort::buildPinyinSortKey(name);
        // A name without outer blanks takes its letter from the key just built; others go through
        // the full name function. The empty test comes first because front() and back() need a
        // character.
        const bool trimmed = name.isEmpty() || (!name.front().isSpace() && !name.back().isSpace());
        QString letter = trimmed ? EntitySort::indexLetterOfKey(key) : EntitySort::getEntityIndexLetter(name);
        // The key is moved only after the letter has been read from it.
        it = _names.insert(name, NameKeys{std::move(key), std::move(letter)});
    }
    return *it;
}

namespace {
template <typename V>
int threeWay(const V &a, const V &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

int compareEntitySortRows(const EntitySortRow &a, const EntitySortRow &b, const QString &field, bool ascending) {
    int result = 0;
    if (field == QLatin1String("created")) {
        result = threeWay(a.created, b.created);
    } else if (field == QLatin1String("updated")) {
        result = threeWay(a.updated, b.updated);
    } else if (field == QLatin1String("id")) {
        result = threeWay(a.id, b.id);
    } else {
        // QString's operator< compares UTF-16 code units, with no locale collation.
        result = threeWay(a.pinyinKey, b.pinyinKey);
        // Different names can share a pinyin key; comparing the names themselves gives them a
        // fixed order.
        if (result == 0)
            result = threeWay(*a.name, *b.name);
    }
    return ascending ? result : -result;
}

std::optional<int> chooseTopVisibleRow(QList<VisibleRow> rows, int rowCount) {
    // Rows that end at or above the top edge are not visible.
    rows.removeIf([](const VisibleRow &row) { return row.trailing <= 0; });
    if (rows.isEmpty())
        return std::nullopt;
    std::sort(rows.begin(), rows.end(), [](const VisibleRow &a, const VisibleRow &b) {
        return a.leading != b.leading ? a.leading < b.leading : a.index < b.index;
    });
    // The first row starting in view wins over one cut off by the top edge: with row 3 at -20 to
    // 30 and row 4 at 30 to 80, 4 is chosen. If a single tall row covers the view, that row is
    // taken.
    const auto startsInView = std::find_if(rows.cbegin(), rows.cend(), [](const VisibleRow &row) { return row.leading >= 0; });
    const int chosen = startsInView != rows.cend() ? startsInView->index : rows.first().index;
    // An index outside the current row count gives none.
    if (chosen < 0 || chosen >= rowCount)
        return std::nullopt;
    return chosen;
}
