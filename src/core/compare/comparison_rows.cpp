/*
 * Rebuilds workspace rows with one fixed set of keys per table, whichever spelling the source
 * used. normalize chooses a builder by table name; the builder fills a new object through I, D and
 * S, which find a value with pick and convert it, and orElse puts a default in place of null.
 * Source fields that a builder does not name are dropped. Conversion failures end as null or a
 * default, so one bad field does not stop the row.
 */
#include "compare/comparison_rows.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <functional>
#include <limits>

namespace ComparisonRows {

Json pick(const Json &row, std::initializer_list<const char *> keys) {
    if (!row.is_object())
        return Json();
    for (const char *key : keys) {
        const auto it = row.find(key);
        if (it != row.end())
            return *it;
    }
    return Json();
}

namespace {
// A real number cut toward zero, or null when it has no integer value in range.
Json truncated(double value) {
    if (!std::isfinite(value))
        return Json();
    const double whole = std::trunc(value);
    // The upper test is >= because the largest qint64 has no exact double and rounds up to 2^63,
    // which is already out of range. The lowest one, -2^63, is exact, so it passes.
    if (whole < double(std::numeric_limits<qint64>::min()) || whole >= double(std::numeric_limits<qint64>::max()))
        return Json();
    return qint64(whole);
}
} // namespace

Json toInt(const Json &value) {
    if (value.is_null())
        return Json();
    // Integers are handled apart from real numbers so that they never go through a double, which
    // would lose digits above 2^53. An unsigned value too large for qint64 gives null instead of
    // wrapping.
    if (value.is_number_integer() || value.is_number_unsigned()) {
        if (const auto i = JsonUtils::integerValue<qint64>(value))
            return *i;
        return Json();
    }
    if (value.is_number_float())
        return truncated(value.get<double>());
    bool ok = false;
    // Text must be a whole decimal number: " 12 " gives 12, but "12.5" gives null, although the
    // number 12.5 gives 12 above.
    const qint64 parsed = JsonUtils::textForm(value).trimmed().toLongLong(&ok, 10);
    return ok ? Json(parsed) : Json();
}

Json toDouble(const Json &value) {
    if (value.is_null())
        return Json();
    if (value.is_number_float())
        return value;
    // An integer becomes a real number too, so 3 leaves as 3.0 and the result is either a real
    // number or null.
    if (value.is_number())
        return value.get<double>();
    bool ok = false;
    // The C locale keeps the decimal point a point whatever the user's regional settings are.
    const double parsed = QLocale::c().toDouble(JsonUtils::textForm(value).trimmed(), &ok);
    return ok ? Json(parsed) : Json();
}

Json toStringOrNull(const Json &value) {
    if (value.is_null())
        return Json();
    if (value.is_string())
        return value;
    return JsonUtils::toStd(JsonUtils::textForm(value));
}

const QStringList &tableNames() {
    // Each name here needs an entry in the map of normalize; without one, the rows of that table
    // would pass through unchanged.
    static const QStringList names = {"products", "suppliers", "customers", "employees", "purchases",
                                      "sales",    "returns",   "income",    "remittance"};
    return names;
}

namespace {
using Keys = std::initializer_list<const char *>;

Json I(const Json &row, Keys keys) { return toInt(pick(row, keys)); }
Json D(const Json &row, Keys keys) { return toDouble(pick(row, keys)); }
Json S(const Json &row, Keys keys) { return toStringOrNull(pick(row, keys)); }
// The value, or `fallback` in place of null.
Json orElse(Json value, Json fallback) { return value.is_null() ? fallback : value; }
// Unreadable text also ends as 0, since D gives null for it: "abc" becomes 0.0 just as a missing
// value does.
Json D0(const Json &row, Keys keys) { return orElse(D(row, keys), 0.0); }

void head(Json &out, const Json &row) {
    out["id"] = I(row, {"id"});
    out["userId"] = I(row, {"userId", "user_id"});
}
// Here the snake_case spelling comes first, the reverse of the other fields, so it wins when a row
// holds both.
void createdAt(Json &out, const Json &row) { out["created_at"] = S(row, {"created_at", "createdAt"}); }
void updatedAt(Json &out, const Json &row) { out["updated_at"] = S(row, {"updated_at", "updatedAt"}); }

Json product(const Json &row) {
    Json out = Json::object();
    head(out, row);
    out["name"] = orElse(S(row, {"name"}), "");
    out["description"] = S(row, {"description"});
    out["stock"] = D0(row, {"stock"});
    // Only null is replaced, so an empty unit text stays empty.
    out["unit"] = orElse(S(row, {"unit"}), "公斤");
    out["supplierId"] = I(row, {"supplierId", "supplier_id"});
    // A version that is missing or cannot be read becomes 1; 2.9 is cut to 2.
    out["version"] = orElse(I(row, {"version"}), 1);
    createdAt(out, row);
    updatedAt(out, row);
    return out;
}

Json party(const Json &row) {
    Json out = Json::object();
    head(out, row);
    out["name"] = orElse(S(row, {"name"}), "");
    out["note"] = S(row, {"note"});
    createdAt(out, row);
    updatedAt(out, row);
    return out;
}

// A purchase, sale or return: the keys of its date and its total price, and the party's.
struct GoodsKeys {
    // The lists name the spellings to look for, and the matching char pointers name the key to
    // write. An initializer_list does not own its elements, so a GoodsKeys is meant for the call
    // it is written in and must not be stored.
    Keys party;
    const char *partyKey;
    Keys date;
    const char *dateKey;
    Keys total;
    const char *totalKey;
};

Json goods(const Json &row, const GoodsKeys &k) {
    Json out = Json::object();
    head(out, row);
    out["productName"] = orElse(S(row, {"productName", "product_name"}), "");
    out["quantity"] = D0(row, {"quantity"});
    // A purchase names its supplier before its date; a sale or return its customer.
    const bool partyFirst = std::string(k.partyKey) == "customerId";
    // This test and its opposite below write the party exactly once, before the date for a
    // customer and after it for a supplier.
    if (partyFirst)
        out[k.partyKey] = I(row, k.party);
    // The date has no default here and stays null when missing, whereas income and remittance rows
    // fall back to the empty text.
    out[k.dateKey] = S(row, k.date);
    if (!partyFirst)
        out[k.partyKey] = I(row, k.party);
    // D rather than D0, so a missing total stays null and remains distinct from a total of 0.
    out[k.totalKey] = D(row, k.total);
    out["note"] = S(row, {"note"});
    createdAt(out, row);
    return out;
}

Json purchase(const Json &row) {
    return goods(row, {{"supplierId", "supplier_id"}, "supplierId", {"purchaseDate", "purchase_date"}, "purchaseDate",
                       {"totalPurchasePrice", "total_purchase_price"}, "totalPurchasePrice"});
}
Json sale(const Json &row) {
    return goods(row, {{"customerId", "customer_id"}, "customerId", {"saleDate", "sale_date"}, "saleDate",
                       {"totalSalePrice", "total_sale_price"}, "totalSalePrice"});
}
// For example, {"customer_id": "7", "total_return_price": 20} gives customerId 7, totalReturnPrice
// 20.0, quantity 0.0 and a null returnDate.
Json returned(const Json &row) {
    return goods(row, {{"customerId", "customer_id"}, "customerId", {"returnDate", "return_date"}, "returnDate",
                       {"totalReturnPrice", "total_return_price"}, "totalReturnPrice"});
}

Json income(const Json &row) {
    Json out = Json::object();
    head(out, row);
    out["incomeDate"] = orElse(S(row, {"incomeDate", "income_date"}), "");
    out["customerId"] = I(row, {"customerId", "customer_id"});
    out["amount"] = D0(row, {"amount"});
    out["discount"] = D0(row, {"discount"});
    out["employeeId"] = I(row, {"employeeId", "employee_id"});
    out["paymentMethod"] = orElse(S(row, {"paymentMethod", "payment_method"}), "现金");
    out["note"] = S(row, {"note"});
    createdAt(out, row);
    return out;
}

Json remittance(const Json &row) {
    Json out = Json::object();
    head(out, row);
    out["remittanceDate"] = orElse(S(row, {"remittanceDate", "remittance_date"}), "");
    out["supplierId"] = I(row, {"supplierId", "supplier_id"});
    out["amount"] = D0(row, {"amount"});
    out["employeeId"] = I(row, {"employeeId", "employee_id"});
    out["paymentMethod"] = orElse(S(row, {"paymentMethod", "payment_method"}), "现金");
    out["note"] = S(row, {"note"});
    createdAt(out, row);
    return out;
}
} // namespace

Json normalize(const QString &table, const Json &row) {
    // Built on the first call and reused after that. Names must match exactly, including case.
    static const QHash<QString, std::function<Json(const Json &)>> normalizers = {
        {"products", product}, {"suppliers", party}, {"customers", party},   {"employees", party},
        {"purchases", purchase}, {"sales", sale},    {"returns", returned}, {"income", income},
        {"remittance", remittance}};
    const auto it = normalizers.constFind(table);
    return it == normalizers.constEnd() ? row : (*it)(row);
}

} // namespace ComparisonRows
