/*
 * Turns the raw names and JSON of an audit entry into display texts. dataRows and changeRows walk
 * a JSON object in its own order, translate its keys and build the table rows. Both rely on
 * formatTimeValue, which sends the plain 19-character form to rolledOver and tries IsoDateTime on
 * other long texts with date and time marks. A text that cannot be read as a time comes back as it
 * was, so ordinary values can pass through too.
 */
#include "audit/audit_log_values.h"

#include "books/field_translator.h"
#include "utils/dates/iso_date_time.h"

#include <QDateTime>
#include <QRegularExpression>

namespace AuditLogValues {

namespace {

// "yyyy-MM-dd HH:mm:ss" read field by field, so that a day or time beyond its range rolls over
// into the next unit instead of being refused; none when the pieces are not six integers.
std::optional<QString> rolledOver(const QString &text) {
    const QStringList halves = text.split(QLatin1Char(' '));
    // None means "not this shape" and lets formatTimeValue go on to IsoDateTime::parse. A returned
    // text, even the unchanged one, ends the search there.
    if (halves.size() != 2)
        return std::nullopt;
    const QStringList day = halves.at(0).split(QLatin1Char('-'));
    const QStringList time = halves.at(1).split(QLatin1Char(':'));
    if (day.size() != 3 || time.size() != 3)
        return std::nullopt;
    int fields[6];
    const QStringList pieces = day + time;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        fields[i] = pieces.at(i).toInt(&ok, 10);
        if (!ok)
            return QString(text); // read as far as the pieces, but not numbers: shown as stored
    }
    // Starts at 1 January and adds months before days, because addMonths shortens a day that the
    // target month lacks. For "2024-02-30", one month gives 1 February and 29 days more give 1
    // March; month 13 becomes January of the next year.
    const QDate date = QDate(fields[0], 1, 1).addMonths(fields[1] - 1).addDays(fields[2] - 1);
    // Year 0 ends here, for example: QDate has no such year.
    if (!date.isValid())
        return QString(text);
    // UTC only for the arithmetic: a local clock change must not move the fields.
    const QDateTime at = QDateTime(date, QTime(0, 0), Qt::UTC)
                             .addSecs(qint64(fields[3]) * 3600 + qint64(fields[4]) * 60 + fields[5]);
    // The date comes from `at`, not `date`: hour 25 has by now become 01 of the following day.
    IsoDateTime printed;
    printed.date = at.date();
    printed.hour = at.time().hour();
    printed.minute = at.time().minute();
    printed.second = at.time().second();
    return printed.displayText();
}

// Matches any part of the name, ignoring case, so a name with "update" in it counts as well.
bool isTimeField(const QString &key) {
    const QString lower = key.toLower();
    for (const char *part : {"time", "date", "created_at", "updated_at"})
        if (lower.contains(QLatin1String(part)))
            return true;
    return false;
}

bool isCover(const AuditLog &log) { return log.operation_type == OperationType::cover; }
// This exact entity name alone tells a restore from an import, so it must equal the stored one.
// The title functions ask only once isCover holds.
bool isRestore(const AuditLog &log) { return log.entity_name == QStringLiteral("备份恢复"); }

} // namespace

QString formatEntityName(const std::optional<QString> &name) {
    if (!name)
        return QStringLiteral("未知");
    // ASCII digits only: no Unicode properties for \d.
    static const QRegularExpression negativeAmount(QStringLiteral("¥-(\\d+\\.?\\d*)"));
    QString text = *name;
    return text.replace(negativeAmount, QStringLiteral("-¥\\1"));
}

QString formatTimeValue(const Json &value) {
    if (value.is_null())
        return QStringLiteral("null");
    const QString text = JsonUtils::textForm(value);
    // A bare date such as "2024-05-01" has 10 characters and stays untouched.
    if (text.size() < 19 || !text.contains(QLatin1Char('-')) || !text.contains(QLatin1Char(':')))
        return text;
    if (text.size() == 19 && text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('T')) &&
        !text.contains(QLatin1Char('+')) && !text.contains(QLatin1Char('Z'))) {
        if (const auto printed = rolledOver(text))
            return *printed;
    }
    const auto parsed = IsoDateTime::parse(text);
    return parsed ? parsed->displayText() : text;
}

QString oldDataTitle(const AuditLog &log) {
    if (!isCover(log))
        return QStringLiteral("修改前数据");
    return isRestore(log) ? QStringLiteral("恢复前数据") : QStringLiteral("导入前数据");
}

QString newDataTitle(const AuditLog &log) {
    if (!isCover(log))
        return QStringLiteral("修改后数据");
    return isRestore(log) ? QStringLiteral("恢复后数据") : QStringLiteral("导入后数据");
}

// The order matters: the optional is checked before it is dereferenced.
bool hasData(const std::optional<Json> &data) { return data && data->is_object() && !data->empty(); }

QList<DataRow> dataRows(const Json &data) {
    QList<DataRow> rows;
    if (!data.is_object())
        return rows;
    for (const auto &[key, value] : data.items()) {
        // Only a map is left out; a null or a text under this key still gets its row.
        if (key == "cascade_info" && value.is_object())
            continue;
        const QString name = JsonUtils::toQString(key);
        rows.append({FieldTranslator::translate(name), isTimeField(name) ? formatTimeValue(value) : JsonUtils::textForm(value)});
    }
    return rows;
}

QList<ChangeRow> changeRows(const std::optional<Json> &changes) {
    QList<ChangeRow> rows;
    if (!changes || !changes->is_object())
        return rows;
    // `side` returns a reference, so the null it gives for a missing part must outlive the call.
    static const Json missing;
    for (const auto &[key, change] : changes->items()) {
        const auto side = [&](const char *name) -> const Json & {
            if (!change.is_object())
                return missing;
            const auto it = change.find(name);
            return it == change.end() ? missing : *it;
        };
        ChangeRow row{FieldTranslator::translate(JsonUtils::toQString(key)), formatTimeValue(side("old")),
                      formatTimeValue(side("new")), QStringLiteral("-"), Trend::none};
        if (const Json &delta = side("delta"); !delta.is_null()) {
            // A delta that is not a number counts as 0: the trend is flat and its own text is
            // shown.
            const double amount = delta.is_number() ? delta.get<double>() : 0.0;
            const QString text = JsonUtils::textForm(delta);
            row.trend = amount > 0 ? Trend::up : amount < 0 ? Trend::down : Trend::flat;
            // Only a rise needs a sign added: 5 reads "+5", while -3 already carries its minus.
            row.change = row.trend == Trend::up ? QStringLiteral("+") + text : text;
        }
        rows.append(row);
    }
    return rows;
}

} // namespace AuditLogValues
