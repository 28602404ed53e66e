#include "compare/workspace_diff.h"

#include "models/api_error.h"
#include "utils/dates/record_day.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

const char *const kWorkspaceDiffNonFiniteMessage = "数据中含有非有限数值（NaN 或无穷大），无法对比";

namespace {

// A record's date as the comparison keys and shows it: its day by the books' one rule, so
// "2024-03-31" and "2024-03-31T00:00:00" name the same day; a text without a readable day
// stays as written, so two different ones still differ.
QString comparisonDay(const QString &date) {
    const std::optional<QDate> day = recordDay(date);
    return day ? recordDayText(date) : date;
}

using JsonUtils::toQString;
using JsonUtils::toStd;

// At most this many entries are listed per table; the counts stay exact.
constexpr int kEntryCap = 300;

[[noreturn]] void failNonFinite() {
    throw ApiError::raisedByApplication(QString::fromUtf8(kWorkspaceDiffNonFiniteMessage));
}

// ---------------------------------------------------------------------------------------------
// Texts and numbers read from rows

// Unicode white space: QString::trimmed() leaves U+FEFF (a format character) in place, and
// data pasted from other programs starts with one often enough.
bool isUnicodeSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
           || c == 0x3000 || c == 0xFEFF;
}

QString trimUnicodeSpace(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isUnicodeSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isUnicodeSpace(text.at(end - 1).unicode()))
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// A trimmed text as a decimal integer within 64 bits: an optional sign and digits only.
std::optional<qint64> parseIntegerText(const QString &text) {
    const QByteArray latin = text.toLatin1();
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end || *begin == '+' || (*begin == '-' && begin != latin.constData()))
        return std::nullopt;
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 10);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Whether a decimal number text that does not fit a double is too large (rather than too small):
// its decimal magnitude, the digits before the point plus the exponent, is positive.
bool overflows(const char *begin, const char *end) {
    const char *p = begin;
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    long long magnitude = 0;
    bool seenDigit = false;
    bool afterPoint = false;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (*p == '0' && !seenDigit) {
            if (afterPoint)
                --magnitude;
        } else if (!seenDigit) {
            seenDigit = true;
            if (!afterPoint)
                magnitude = 1;
        } else if (!afterPoint) {
            ++magnitude;
        }
    }
    long long exponent = 0;
    if (p != end) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        for (; p != end; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000000LL);
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

// A trimmed text as a real number: decimal notation with an optional exponent, or "NaN",
// "Infinity" and "-Infinity". A number beyond the range of a double reads as an infinity (so
// it fails the run like "Infinity"), one too small for it as zero.
std::optional<double> parseRealText(const QString &text) {
    if (text == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("Infinity") || text == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == 'e' || u == 'E' || u == '+' || u == '-'))
            return std::nullopt;
    }
    const QByteArray latin = text.toLatin1();
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end || *begin == '+' || (*begin == '-' && begin != latin.constData()))
        return std::nullopt;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (stop != end)
        return std::nullopt;
    if (error == std::errc())
        return value;
    if (error != std::errc::result_out_of_range)
        return std::nullopt;
    const bool negative = *begin == '-';
    if (overflows(begin, end))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return negative ? -0.0 : 0.0;
}

const Json *valueAt(const Json &row, const char *key) {
    const auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

// The value's text form, trimmed; `fallback` only for an absent or null value.
QString _toText(const Json *value, const QString &fallback = QString()) {
    if (!value || value->is_null())
        return fallback;
    if (value->is_string())
        return trimUnicodeSpace(toQString(value->get_ref<const std::string &>()));
    return trimUnicodeSpace(JsonUtils::textForm(*value));
}

// The first usable integer under `keys`: null values, unreadable texts and other kinds are
// passed over for the next key.
std::optional<qint64> _readInt(const Json &row, std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
        const Json *v = valueAt(row, key);
        if (!v)
            continue;
        if (v->is_number_integer()) {
            if (const auto i = JsonUtils::integerValue<qint64>(*v))
                return i;
        } else if (v->is_number_float()) {
            const double d = std::trunc(v->get<double>());
            if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18)
                return qint64(d);
        } else if (v->is_string()) {
            if (const auto i = parseIntegerText(trimUnicodeSpace(toQString(v->get_ref<const std::string &>()))))
                return i;
        }
    }
    return std::nullopt;
}

// The same for real numbers.
std::optional<double> _readNum(const Json &row, std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
        const Json *v = valueAt(row, key);
        if (!v)
            continue;
        if (v->is_number())
            return v->get<double>();
        if (v->is_string()) {
            if (const auto d = parseRealText(trimUnicodeSpace(toQString(v->get_ref<const std::string &>()))))
                return d;
        }
    }
    return std::nullopt;
}

// Rounded to six decimals, halves away from zero; an integral result becomes an integer.
Json _normalizeNumber(std::optional<double> x) {
    if (!x)
        return nullptr;
    if (!std::isfinite(*x))
        failNonFinite();
    // From 2^53 on every double is whole, and scaling it by a million could overflow.
    const double r = std::fabs(*x) >= 9007199254740992.0 ? *x : std::round(*x * 1000000.0) / 1000000.0;
    const double whole = std::round(r);
    if (std::fabs(r - whole) < 1e-9) {
        if (whole >= -9.2e18 && whole <= 9.2e18)
            return Json(qint64(whole));
        return Json(whole);
    }
    return Json(r);
}

QString _resolveRefName(std::optional<qint64> id, const QHash<qint64, QString> &names, const QString &fallback) {
    if (!id)
        return fallback;
    const auto it = names.constFind(*id);
    return it == names.constEnd() ? fallback : *it;
}

QString _normalizeIdentityText(const QString &text) { return trimUnicodeSpace(text).toLower(); }

// ---------------------------------------------------------------------------------------------
// Copies and sections

Json _deepNormalize(const Json &value) {
    if (value.is_object()) {
        Json copy = Json::object();
        for (const auto &[key, item] : value.items())
            copy[key] = _deepNormalize(item);
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json &item : value)
            copy.push_back(_deepNormalize(item));
        return copy;
    }
    return value;
}

Json _asStringMap(const Json &value) { return value.is_object() ? _deepNormalize(value) : Json::object(); }

const Json &emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// The side's object, or an empty one for anything else. Read in place: the rows are copied one
// by one as they are taken (`_extractTableRows`), so the side as a whole is not copied twice.
const Json &sideObject(const Json &input, const char *key) {
    const Json *side = input.is_object() ? valueAt(input, key) : nullptr;
    return side && side->is_object() ? *side : emptyObject();
}

const Json &_extractDataSection(const Json &side) {
    const Json *data = valueAt(side, "data");
    return data && data->is_object() ? *data : side;
}

std::vector<Json> _extractTableRows(const Json &dataSection, const char *table) {
    std::vector<Json> rows;
    const Json *list = valueAt(dataSection, table);
    if (!list || !list->is_array())
        return rows;
    rows.reserve(list->size());
    for (const Json &element : *list) {
        Json row = _asStringMap(element);
        if (!row.empty())
            rows.push_back(std::move(row));
    }
    return rows;
}

struct ReferenceMaps {
    QHash<qint64, QString> supplierNames;
    QHash<qint64, QString> customerNames;
    QHash<qint64, QString> employeeNames;
};

QHash<qint64, QString> _buildNameMapById(const std::vector<Json> &rows) {
    QHash<qint64, QString> names;
    for (const Json &row : rows) {
        const auto id = _readInt(row, {"id"});
        const QString name = _toText(valueAt(row, "name"));
        if (id && !name.isEmpty())
            names.insert(*id, name);
    }
    return names;
}

ReferenceMaps _buildReferenceMaps(const Json &dataSection) {
    return {_buildNameMapById(_extractTableRows(dataSection, "suppliers")),
            _buildNameMapById(_extractTableRows(dataSection, "customers")),
            _buildNameMapById(_extractTableRows(dataSection, "employees"))};
}

// ---------------------------------------------------------------------------------------------
// The canonical form

void appendQuoted(QString &out, const QString &text) {
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

// Keys in ascending UTF-16 code-unit order (QString's order), numbers normalized.
Json _canonicalizeValue(const Json &value) {
    if (value.is_object()) {
        std::vector<std::pair<QString, const Json *>> items;
        items.reserve(value.size());
        for (const auto &[key, item] : value.items())
            items.emplace_back(toQString(key), &item);
        std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        Json canonical = Json::object();
        for (const auto &[key, item] : items)
            canonical[toStd(key)] = _canonicalizeValue(*item);
        return canonical;
    }
    if (value.is_array()) {
        Json canonical = Json::array();
        for (const Json &item : value)
            canonical.push_back(_canonicalizeValue(item));
        return canonical;
    }
    if (value.is_number())
        return _normalizeNumber(value.get<double>());
    return value;
}

// Writes a canonicalized value without white space, in its stored key order.
void writeCanonical(QString &out, const Json &value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto &[key, item] : value.items()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            appendQuoted(out, toQString(key));
            out += QLatin1Char(':');
            writeCanonical(out, item);
        }
        out += QLatin1Char('}');
        break;
    }
    case Json::value_t::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Json &item : value) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            writeCanonical(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case Json::value_t::string:
        appendQuoted(out, toQString(value.get_ref<const std::string &>()));
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? QLatin1String("true") : QLatin1String("false");
        break;
    case Json::value_t::number_integer:
        out += QString::number(value.get<qint64>());
        break;
    case Json::value_t::number_unsigned:
        out += QString::number(value.get<quint64>());
        break;
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            failNonFinite();
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, d); // shortest round trip
        out += QLatin1String(buffer, qsizetype(result.ptr - buffer));
        break;
    }
    default:
        out += QLatin1String("null");
    }
}

QString canonicalText(const Json &value) {
    QString out;
    writeCanonical(out, _canonicalizeValue(value));
    return out;
}

// Values are equal when their canonical texts are: 5 and 5.0 are, 5 and "5" are not, nor are
// null and "". Each field's text is worked out once per row (`FieldText`) and compared from there.
bool _isValueEqual(const QString &leftCanonical, const QString &rightCanonical) {
    return leftCanonical == rightCanonical;
}

// ---------------------------------------------------------------------------------------------
// Normalized rows

// One field's label with the canonical text of its value, worked out once per row.
struct FieldText {
    QString label;
    QString canonical;
};

struct NormalizedRow {
    QString identityKey;
    QString displayKey;
    Json fields;
    QString fingerprint;
    // The fields' canonical texts, labels ascending: fingerprints, equality and scores all read
    // these instead of writing the values again for every comparison.
    std::vector<FieldText> sortedFields;
};

// A field as _normalizeRow makes it: a text, or a number (or null) already normalized.
struct DiffField {
    DiffField(QString fieldLabel, const QString &text) : label(std::move(fieldLabel)), value(toStd(text)) {
        appendQuoted(canonical, text);
    }
    DiffField(QString fieldLabel, Json number) : label(std::move(fieldLabel)), value(std::move(number)) {
        canonical = canonicalText(value);
    }
    QString label;
    Json value;
    QString canonical;
};

// The canonical text of the fields as one object (keys ascending), put together from the
// fields' own canonical texts rather than written again.
QString _fingerprintMap(const std::vector<FieldText> &sortedFields) {
    QString text = QStringLiteral("{");
    for (const FieldText &field : sortedFields) {
        if (text.size() > 1)
            text += QLatin1Char(',');
        appendQuoted(text, field.label);
        text += QLatin1Char(':');
        text += field.canonical;
    }
    text += QLatin1Char('}');
    return text;
}


NormalizedRow makeDiffRow(const QStringList &identityParts, const QStringList &displayParts, std::vector<DiffField> fields) {
    NormalizedRow row;
    row.identityKey = identityParts.join(QLatin1Char('|'));
    row.displayKey = displayParts.join(QStringLiteral(" / "));
    row.fields = Json::object();
    row.sortedFields.reserve(fields.size());
    for (DiffField &field : fields) {
        row.sortedFields.push_back({field.label, std::move(field.canonical)});
        row.fields[toStd(field.label)] = std::move(field.value);
    }
    std::sort(row.sortedFields.begin(), row.sortedFields.end(),
              [](const FieldText &a, const FieldText &b) { return a.label < b.label; });
    row.fingerprint = _fingerprintMap(row.sortedFields);
    return row;
}

QString displayName(const QString &name) { return name.isEmpty() ? QStringLiteral("(空名称)") : name; }

NormalizedRow _normalizeEntityRow(const Json &row, const QString &note, const QString &kind) {
    const QString name = _toText(valueAt(row, "name"));
    return makeDiffRow({kind, _normalizeIdentityText(name)}, {displayName(name)},
                   {{QStringLiteral("名称"), name}, {QStringLiteral("备注"), note}});
}

std::optional<NormalizedRow> _normalizeRow(const QString &table, const Json &row, const ReferenceMaps &refs) {
    const auto T = [&](const char *key) { return _toText(valueAt(row, key)); };
    const auto T2 = [&](const char *key, const char *twin) {
        const Json *v = valueAt(row, key);
        return v && !v->is_null() ? _toText(v) : T(twin);
    };
    const auto N = [&](std::initializer_list<const char *> keys) { return _normalizeNumber(_readNum(row, keys)); };
    const auto S = [&] {
        return _resolveRefName(_readInt(row, {"supplierId", "supplier_id"}), refs.supplierNames, QStringLiteral("未知供应商"));
    };
    const auto C = [&] {
        return _resolveRefName(_readInt(row, {"customerId", "customer_id"}), refs.customerNames, QStringLiteral("未知客户"));
    };
    const auto E = [&] {
        return _resolveRefName(_readInt(row, {"employeeId", "employee_id"}), refs.employeeNames, QStringLiteral("未知员工"));
    };
    const auto n = _normalizeIdentityText;

    if (table == QLatin1String("suppliers"))
        return _normalizeEntityRow(row, T("note"), QStringLiteral("supplier"));
    if (table == QLatin1String("customers"))
        return _normalizeEntityRow(row, T("note"), QStringLiteral("customer"));
    if (table == QLatin1String("employees"))
        return _normalizeEntityRow(row, T("note"), QStringLiteral("employee"));
    if (table == QLatin1String("products")) {
        const QString name = T("name");
        return makeDiffRow({QStringLiteral("product"), n(name)}, {displayName(name)},
                       {{QStringLiteral("名称"), name},
                        {QStringLiteral("描述"), T("description")},
                        {QStringLiteral("库存"), N({"stock"})},
                        {QStringLiteral("单位"), T("unit")},
                        {QStringLiteral("供应商"), S()}});
    }
    if (table == QLatin1String("purchases")) {
        Json quantity = N({"quantity"});
        const QString type = quantity.is_number() && quantity.get<double>() < 0 ? QStringLiteral("采购退货")
                                                                                : QStringLiteral("采购进货");
        const QString date = comparisonDay(T2("purchaseDate", "purchase_date"));
        const QString product = T2("productName", "product_name");
        const QString supplier = S();
        return makeDiffRow({QStringLiteral("purchase"), n(type), n(product), n(supplier), n(date)},
                       {type, product, date, supplier},
                       {{QStringLiteral("类型"), type},
                        {QStringLiteral("日期"), date},
                        {QStringLiteral("产品"), product},
                        {QStringLiteral("供应商"), supplier},
                        {QStringLiteral("数量"), std::move(quantity)},
                        {QStringLiteral("总价"), N({"totalPurchasePrice", "total_purchase_price"})},
                        {QStringLiteral("备注"), T("note")}});
    }
    if (table == QLatin1String("sales") || table == QLatin1String("returns")) {
        const bool sale = table == QLatin1String("sales");
        const QString date = comparisonDay(sale ? T2("saleDate", "sale_date") : T2("returnDate", "return_date"));
        const QString product = T2("productName", "product_name");
        const QString customer = C();
        return makeDiffRow({sale ? QStringLiteral("sale") : QStringLiteral("return"), n(product), n(customer), n(date)},
                       {product, date, customer},
                       {{QStringLiteral("日期"), date},
                        {QStringLiteral("产品"), product},
                        {QStringLiteral("客户"), customer},
                        {QStringLiteral("数量"), N({"quantity"})},
                        {QStringLiteral("总价"), sale ? N({"totalSalePrice", "total_sale_price"})
                                                      : N({"totalReturnPrice", "total_return_price"})},
                        {QStringLiteral("备注"), T("note")}});
    }
    if (table == QLatin1String("income")) {
        const QString date = comparisonDay(T2("incomeDate", "income_date"));
        const QString customer = C();
        const QString employee = E();
        const QString method = T2("paymentMethod", "payment_method");
        return makeDiffRow({QStringLiteral("income"), n(date), n(customer), n(employee), n(method)},
                       {date, customer, employee, method},
                       {{QStringLiteral("日期"), date},
                        {QStringLiteral("客户"), customer},
                        {QStringLiteral("员工"), employee},
                        {QStringLiteral("收款方式"), method},
                        {QStringLiteral("金额"), N({"amount"})},
                        {QStringLiteral("优惠"), N({"discount"})},
                        {QStringLiteral("备注"), T("note")}});
    }
    if (table == QLatin1String("remittance")) {
        const QString date = comparisonDay(T2("remittanceDate", "remittance_date"));
        const QString supplier = S();
        const QString employee = E();
        const QString method = T2("paymentMethod", "payment_method");
        return makeDiffRow({QStringLiteral("remittance"), n(date), n(supplier), n(employee), n(method)},
                       {date, supplier, employee, method},
                       {{QStringLiteral("日期"), date},
                        {QStringLiteral("供应商"), supplier},
                        {QStringLiteral("员工"), employee},
                        {QStringLiteral("付款方式"), method},
                        {QStringLiteral("金额"), N({"amount"})},
                        {QStringLiteral("备注"), T("note")}});
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Field changes and scores

const QString kNullText = QStringLiteral("null");

// The rows of one table take their labels from the same literals, so comparing the texts'
// addresses settles nearly every case; it is the inner loop of matching across identities.
bool sameLabel(const QString &a, const QString &b) { return a.constData() == b.constData() || a == b; }

// Walks the labels of either row in ascending order, telling for each whether its two values
// are equal (a row that lacks the label holds null there).
template <typename Visit>
void forEachLabel(const NormalizedRow &left, const NormalizedRow &right, Visit visit) {
    auto l = left.sortedFields.begin();
    auto r = right.sortedFields.begin();
    while (l != left.sortedFields.end() || r != right.sortedFields.end()) {
        if (l != left.sortedFields.end() && r != right.sortedFields.end() && sameLabel(l->label, r->label)) {
            visit(l->label, _isValueEqual(l->canonical, r->canonical));
            ++l;
            ++r;
        } else if (r == right.sortedFields.end() || (l != left.sortedFields.end() && l->label < r->label)) {
            visit(l->label, _isValueEqual(l->canonical, kNullText));
            ++l;
        } else {
            visit(r->label, _isValueEqual(kNullText, r->canonical));
            ++r;
        }
    }
}

const Json &fieldOrNull(const Json &fields, const QString &label) {
    static const Json null;
    const Json *v = valueAt(fields, toStd(label).c_str());
    return v ? *v : null;
}

Json _buildFieldChanges(const NormalizedRow &left, const NormalizedRow &right) {
    Json changes = Json::array();
    forEachLabel(left, right, [&](const QString &label, bool equal) {
        if (equal)
            return;
        Json change = Json::object();
        change["field"] = toStd(label);
        change["left"] = fieldOrNull(left.fields, label);
        change["right"] = fieldOrNull(right.fields, label);
        changes.push_back(std::move(change));
    });
    return changes;
}

enum class ScoreRule { party, product, record, none };

const QString kNameLabel = QStringLiteral("名称");

ScoreRule scoreRuleOf(const QString &table) {
    if (table == QLatin1String("suppliers") || table == QLatin1String("customers") || table == QLatin1String("employees"))
        return ScoreRule::party;
    if (table == QLatin1String("products"))
        return ScoreRule::product;
    if (table == QLatin1String("purchases") || table == QLatin1String("sales") || table == QLatin1String("returns")
        || table == QLatin1String("income") || table == QLatin1String("remittance"))
        return ScoreRule::record;
    return ScoreRule::none;
}

// How well two rows of different identities match (above 0: a candidate pair). The table's rule
// is looked up once per table (`scoreRuleOf`). `fieldChanges`, when given, receives the number
// of labels whose values differ, which is the number of changes _buildFieldChanges lists.
int _crossIdentityMatchScore(ScoreRule rule, const NormalizedRow &left, const NormalizedRow &right,
                             int *fieldChanges = nullptr) {
    int same = 0;
    int diff = 0;
    bool onlyNameDiffers = true;
    forEachLabel(left, right, [&](const QString &label, bool equal) {
        if (equal) {
            ++same;
        } else {
            ++diff;
            if (label != kNameLabel)
                onlyNameDiffers = false;
        }
    });
    if (fieldChanges)
        *fieldChanges = diff;
    switch (rule) {
    case ScoreRule::party:
        return diff == 1 && onlyNameDiffers ? 100 : -1;
    case ScoreRule::product:
        return same >= 3 ? same * 10 - diff : -1;
    case ScoreRule::record:
        return same >= 4 ? same * 10 - diff : -1;
    case ScoreRule::none:
        break;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Tables

struct MutableTableResult {
    QString table;
    Json entries = Json::array();
    int leftCount = 0;
    int rightCount = 0;
    int added = 0;
    int removed = 0;
    int modified = 0;
    int unchanged = 0;
    int omittedEntries = 0;

    // Lists the entry that `make` builds, or only counts it once 300 are listed.
    void appendEntry(const std::function<Json()> &make) {
        if (int(entries.size()) >= kEntryCap) {
            ++omittedEntries;
            return;
        }
        entries.push_back(make());
    }

    Json toJson() const;
};

QString tableLabel(const QString &table) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("purchases"), QStringLiteral("采购")}, {QStringLiteral("sales"), QStringLiteral("销售")},
        {QStringLiteral("returns"), QStringLiteral("退货")},   {QStringLiteral("income"), QStringLiteral("进账")},
        {QStringLiteral("remittance"), QStringLiteral("汇款")}, {QStringLiteral("products"), QStringLiteral("产品")},
        {QStringLiteral("customers"), QStringLiteral("客户")}, {QStringLiteral("suppliers"), QStringLiteral("供应商")},
        {QStringLiteral("employees"), QStringLiteral("员工")}};
    return labels.value(table, table);
}

Json MutableTableResult::toJson() const {
    Json json = Json::object();
    json["table"] = toStd(table);
    json["tableLabel"] = toStd(tableLabel(table));
    json["leftCount"] = leftCount;
    json["rightCount"] = rightCount;
    json["added"] = added;
    json["removed"] = removed;
    json["modified"] = modified;
    json["unchanged"] = unchanged;
    json["omittedEntries"] = omittedEntries;
    json["entries"] = entries;
    return json;
}

struct MatchedPair {
    const NormalizedRow *left;
    const NormalizedRow *right;
};

struct CrossIdentityMatchResult {
    std::vector<MatchedPair> pairs;
    std::vector<const NormalizedRow *> unmatchedLeft;
    std::vector<const NormalizedRow *> unmatchedRight;
};

void _appendModifiedEntry(MutableTableResult &result, const NormalizedRow &left, const NormalizedRow &right) {
    ++result.modified;
    result.appendEntry([&] {
        Json entry = Json::object();
        entry["type"] = "modified";
        entry["key"] = toStd(right.displayKey.isEmpty() ? left.displayKey : right.displayKey);
        entry["left"] = left.fields;
        entry["right"] = right.fields;
        entry["fieldChanges"] = _buildFieldChanges(left, right);
        return entry;
    });
}

// Pairs leftovers of different identities whose content is close (a renamed customer, a sale
// whose date was corrected).
//
// Every candidate (score above 0) is scored once, with its number of field changes, and the
// candidates are taken best first: score high to low, field changes low to high, then left
// position, then right position, each pair only while both of its rows are still free. Scores
// never change once the rows are known, so this takes the same pairs in the same order as
// searching all remaining rows for the best pair again after every pairing, whose cost grows
// with the third power of the leftovers (a customer with 2,000 sales renamed: billions of
// comparisons).
CrossIdentityMatchResult _matchAcrossIdentities(const std::vector<const NormalizedRow *> &left,
                                                const std::vector<const NormalizedRow *> &right, const QString &table,
                                                const CancelFlag &cancel) {
    CrossIdentityMatchResult result;
    if (left.empty() || right.empty()) {
        result.unmatchedLeft = left;
        result.unmatchedRight = right;
        return result;
    }
    const ScoreRule rule = scoreRuleOf(table);
    struct Candidate {
        quint32 left;
        quint32 right;
    };
    // Keyed by (-score, field changes): the map's order is the order of taking. Candidates are
    // found left by left and right by right, so each list is already in position order.
    std::map<std::pair<int, int>, std::vector<Candidate>> candidates;
    if (rule != ScoreRule::none) {
        for (size_t i = 0; i < left.size(); ++i) {
            cancel.throwIfCancelled();
            for (size_t j = 0; j < right.size(); ++j) {
                int changes = 0;
                const int score = _crossIdentityMatchScore(rule, *left[i], *right[j], &changes);
                if (score > 0)
                    candidates[{-score, changes}].push_back({quint32(i), quint32(j)});
            }
        }
    }
    std::vector<bool> leftTaken(left.size(), false);
    std::vector<bool> rightTaken(right.size(), false);
    const size_t most = std::min(left.size(), right.size());
    for (const auto &[order, list] : candidates) {
        cancel.throwIfCancelled();
        for (const Candidate &c : list) {
            if (leftTaken[c.left] || rightTaken[c.right])
                continue;
            leftTaken[c.left] = true;
            rightTaken[c.right] = true;
            result.pairs.push_back({left[c.left], right[c.right]});
        }
        if (result.pairs.size() == most)
            break;
    }
    for (size_t i = 0; i < left.size(); ++i)
        if (!leftTaken[i])
            result.unmatchedLeft.push_back(left[i]);
    for (size_t j = 0; j < right.size(); ++j)
        if (!rightTaken[j])
            result.unmatchedRight.push_back(right[j]);
    return result;
}

struct IdentityGroup {
    std::vector<const NormalizedRow *> left;
    std::vector<const NormalizedRow *> right;
};

// Groups both sides' rows by identity key, each group keeping its rows in order.
QHash<QString, IdentityGroup> _groupByIdentity(const std::vector<NormalizedRow> &left,
                                               const std::vector<NormalizedRow> &right) {
    QHash<QString, IdentityGroup> groups;
    for (const NormalizedRow &row : left)
        groups[row.identityKey].left.push_back(&row);
    for (const NormalizedRow &row : right)
        groups[row.identityKey].right.push_back(&row);
    return groups;
}

std::vector<NormalizedRow> normalizeRows(const QString &table, const std::vector<Json> &rows, const ReferenceMaps &refs,
                                         const CancelFlag &cancel) {
    std::vector<NormalizedRow> normalized;
    normalized.reserve(rows.size());
    for (const Json &row : rows) {
        cancel.throwIfCancelled();
        if (auto n = _normalizeRow(table, row, refs))
            normalized.push_back(std::move(*n));
    }
    return normalized;
}

void sortByFingerprint(std::vector<const NormalizedRow *> &rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const NormalizedRow *a, const NormalizedRow *b) { return a->fingerprint < b->fingerprint; });
}

MutableTableResult _compareTable(const ReferenceMaps &leftRefs, const std::vector<Json> &leftRows,
                                 const ReferenceMaps &rightRefs, const std::vector<Json> &rightRows,
                                 const QString &table, const CancelFlag &cancel) {
    MutableTableResult result;
    result.table = table;
    result.leftCount = int(leftRows.size());
    result.rightCount = int(rightRows.size());

    const std::vector<NormalizedRow> left = normalizeRows(table, leftRows, leftRefs, cancel);
    const std::vector<NormalizedRow> right = normalizeRows(table, rightRows, rightRefs, cancel);
    const QHash<QString, IdentityGroup> groups = _groupByIdentity(left, right);
    QStringList keys = groups.keys();
    std::sort(keys.begin(), keys.end());

    std::vector<const NormalizedRow *> leftLeftovers;
    std::vector<const NormalizedRow *> rightLeftovers;
    for (const QString &key : std::as_const(keys)) {
        cancel.throwIfCancelled();
        const IdentityGroup &group = *groups.constFind(key);
        // The group's left rows by fingerprint; a right row with the same content takes the
        // last of them.
        QHash<QString, std::vector<size_t>> byFingerprint;
        for (size_t i = 0; i < group.left.size(); ++i)
            byFingerprint[group.left[i]->fingerprint].push_back(i);
        std::vector<bool> leftMatched(group.left.size(), false);
        std::vector<const NormalizedRow *> unmatchedRight;
        for (const NormalizedRow *row : group.right) {
            auto it = byFingerprint.find(row->fingerprint);
            if (it != byFingerprint.end() && !it->empty()) {
                leftMatched[it->back()] = true;
                it->pop_back();
                ++result.unchanged;
            } else {
                unmatchedRight.push_back(row);
            }
        }
        std::vector<const NormalizedRow *> unmatchedLeft;
        for (size_t i = 0; i < group.left.size(); ++i)
            if (!leftMatched[i])
                unmatchedLeft.push_back(group.left[i]);
        sortByFingerprint(unmatchedLeft);
        sortByFingerprint(unmatchedRight);
        const size_t paired = std::min(unmatchedLeft.size(), unmatchedRight.size());
        for (size_t i = 0; i < paired; ++i)
            _appendModifiedEntry(result, *unmatchedLeft[i], *unmatchedRight[i]);
        leftLeftovers.insert(leftLeftovers.end(), unmatchedLeft.begin() + paired, unmatchedLeft.end());
        rightLeftovers.insert(rightLeftovers.end(), unmatchedRight.begin() + paired, unmatchedRight.end());
    }

    const CrossIdentityMatchResult matched = _matchAcrossIdentities(leftLeftovers, rightLeftovers, table, cancel);
    for (const MatchedPair &pair : matched.pairs)
        _appendModifiedEntry(result, *pair.left, *pair.right);
    for (const NormalizedRow *row : matched.unmatchedLeft) {
        ++result.removed;
        result.appendEntry([&] {
            Json entry = Json::object();
            entry["type"] = "removed";
            entry["key"] = toStd(row->displayKey);
            entry["left"] = row->fields;
            return entry;
        });
    }
    for (const NormalizedRow *row : matched.unmatchedRight) {
        ++result.added;
        result.appendEntry([&] {
            Json entry = Json::object();
            entry["type"] = "added";
            entry["key"] = toStd(row->displayKey);
            entry["right"] = row->fields;
            return entry;
        });
    }
    return result;
}

// The nine tables in the order in which they are compared and reported.
constexpr const char *kRecordTableNames[] = {"purchases", "sales",     "returns",   "income",   "remittance",
                                   "products",  "customers", "suppliers", "employees"};

} // namespace

QString workspaceDiffCanonicalText(const Json &value) { return canonicalText(value); }

Json buildWorkspaceDiffReport(const Json &input, const Clock &clock, const CancelFlag &cancel) {
    const Json &leftData = _extractDataSection(sideObject(input, "leftData"));
    const Json &rightData = _extractDataSection(sideObject(input, "rightData"));
    const Json &labels = input.is_object() ? input : emptyObject();
    const QString leftLabel = _toText(valueAt(labels, "leftLabel"), QStringLiteral("左侧数据"));
    const QString rightLabel = _toText(valueAt(labels, "rightLabel"), QStringLiteral("右侧数据"));

    const ReferenceMaps leftRefs = _buildReferenceMaps(leftData);
    const ReferenceMaps rightRefs = _buildReferenceMaps(rightData);

    Json tables = Json::array();
    int added = 0;
    int removed = 0;
    int modified = 0;
    int unchanged = 0;
    for (const char *table : kRecordTableNames) {
        cancel.throwIfCancelled();
        const MutableTableResult result =
            _compareTable(leftRefs, _extractTableRows(leftData, table), rightRefs, _extractTableRows(rightData, table),
                          QString::fromLatin1(table), cancel);
        added += result.added;
        removed += result.removed;
        modified += result.modified;
        unchanged += result.unchanged;
        tables.push_back(result.toJson());
    }

    Json report = Json::object();
    report["leftLabel"] = toStd(leftLabel);
    report["rightLabel"] = toStd(rightLabel);
    report["generatedAt"] = toStd(TimeText::localIso(clock()));
    report["summary"] = {{"added", added}, {"removed", removed}, {"modified", modified}, {"unchanged", unchanged}};
    report["tables"] = std::move(tables);
    return report;
}
