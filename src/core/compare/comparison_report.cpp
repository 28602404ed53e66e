/*
 * Reads a difference report from JSON into plain structs and words its entries for display.
 * ComparisonReport::read goes down from labels and summary to tables, entries and field changes,
 * and the small readers above it put a default in place of each part that is missing or has the
 * wrong type. The functions of ComparisonReportText then work on single entries and values and
 * keep no state.
 */
#include "compare/comparison_report.h"

namespace {
// A count that the report may lack or mistype: 0 then; a real number cut to its integer part.
qint64 countOf(const Json &object, const char *key) {
    const Json *value = JsonUtils::find(object, {key});
    if (!value || !value->is_number())
        return 0;
    // Integers are tried first so that large ones do not lose digits through a double. An integer
    // that does not fit qint64 falls past both tests and gives 0; a real 3.9 gives 3.
    if (const auto whole = JsonUtils::integerValue<qint64>(*value))
        return *whole;
    return value->is_number_float() ? qint64(value->get<double>()) : 0;
}

QString fieldText(const Json &object, const char *key) {
    const Json *value = JsonUtils::find(object, {key});
    if (!value)
        return QString();
    return JsonUtils::textForm(*value);
}

// Returns a reference into `object`, or to the static empty array, so nothing is copied; `object`
// must outlive the use of the result.
const Json &listOf(const Json &object, const char *key) {
    static const Json empty = Json::array();
    if (!object.is_object())
        return empty;
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : empty;
}

// Returns a copy, unlike listOf, so an entry keeps its records after the report is gone.
Json objectOf(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : Json::object();
}

ReportEntry readEntry(const Json &json) {
    ReportEntry entry;
    // The type is trimmed because it is later compared exactly: " added " still counts as added.
    // The key keeps its blanks.
    entry.type = fieldText(json, "type").trimmed();
    entry.key = fieldText(json, "key");
    entry.left = objectOf(json, "left");
    entry.right = objectOf(json, "right");
    for (const Json &change : listOf(json, "fieldChanges")) {
        if (!change.is_object())
            continue;
        ReportFieldChange c;
        c.field = fieldText(change, "field");
        // The contains test is needed because operator[] on a const object must not be given a
        // missing key. A missing side becomes null, which formatCellValue shows as "(空)".
        c.left = change.contains("left") ? change["left"] : Json();
        c.right = change.contains("right") ? change["right"] : Json();
        entry.fieldChanges.append(std::move(c));
    }
    return entry;
}

// The fallback covers a missing or non-text label only; an empty text in the report is kept.
QString labelOf(const Json &report, const char *key, const QString &fallback) {
    const Json *value = JsonUtils::find(report, {key});
    return value && value->is_string() ? JsonUtils::toQString(value->get<std::string>()) : fallback;
}
} // namespace

ComparisonReport ComparisonReport::read(const Json &report) {
    ComparisonReport out;
    out.leftLabel = labelOf(report, "leftLabel", QStringLiteral("左侧"));
    out.rightLabel = labelOf(report, "rightLabel", QStringLiteral("右侧"));
    const Json summary = report.is_object() ? objectOf(report, "summary") : Json::object();
    // These totals are taken from the summary as written, not added up from the tables, so the two
    // can differ when the report disagrees with itself.
    out.added = countOf(summary, "added");
    out.removed = countOf(summary, "removed");
    out.modified = countOf(summary, "modified");
    out.unchanged = countOf(summary, "unchanged");
    for (const Json &table : listOf(report, "tables")) {
        if (!table.is_object())
            continue;
        ReportTable t;
        t.table = fieldText(table, "table");
        t.tableLabel = fieldText(table, "tableLabel");
        t.leftCount = countOf(table, "leftCount");
        t.rightCount = countOf(table, "rightCount");
        t.added = countOf(table, "added");
        t.removed = countOf(table, "removed");
        t.modified = countOf(table, "modified");
        t.unchanged = countOf(table, "unchanged");
        t.omittedEntries = countOf(table, "omittedEntries");
        for (const Json &entry : listOf(table, "entries"))
            if (entry.is_object())
                t.entries.append(readEntry(entry));
        out.tables.append(std::move(t));
    }
    return out;
}

namespace ComparisonReportText {

QString formatCellValue(const Json &value) {
    // The type is tested before get_ref, which throws when the value is not a string.
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string &>().empty()))
        return QStringLiteral("(空)");
    return JsonUtils::textForm(value);
}

QString entryPrefix(const QString &type) {
    if (type == QLatin1String("added"))
        return QStringLiteral("+");
    if (type == QLatin1String("removed"))
        return QStringLiteral("-");
    if (type == QLatin1String("modified"))
        return QStringLiteral("~");
    return QStringLiteral(" ");
}

QString entryTypeText(const QString &type) {
    if (type == QLatin1String("added"))
        return QStringLiteral("新增");
    if (type == QLatin1String("removed"))
        return QStringLiteral("删除");
    if (type == QLatin1String("modified"))
        return QStringLiteral("修改");
    return QStringLiteral("变更");
}

QStringList tileLines(const ReportEntry &entry) {
    // A modified entry without field changes falls through to the last line and shows its right
    // record, so the tile still has content.
    if (entry.type == QLatin1String("modified") && !entry.fieldChanges.isEmpty()) {
        QStringList lines;
        for (const ReportFieldChange &c : entry.fieldChanges)
            lines << c.field + QStringLiteral(": ") + formatCellValue(c.left) + QStringLiteral(" → ") + formatCellValue(c.right);
        return lines;
    }
    return {JsonUtils::dump(entry.type == QLatin1String("removed") ? entry.left : entry.right)};
}

QString omittedNotice(qint64 omitted) {
    // Only the omitted count is filled in; the 300 is fixed text and must be changed by hand if
    // the limit on shown entries changes.
    return QStringLiteral("仅展示前 300 条差异，另有 %1 条未展示。").arg(omitted);
}

} // namespace ComparisonReportText
