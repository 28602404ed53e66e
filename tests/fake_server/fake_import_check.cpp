/*
 * Walks the tables in a fixed order, and the rows of each in file order, and turns the first
 * problem found into a refusal. Two maps live through the whole walk and hold the ids and names
 * seen so far in each table. References are looked up in those maps, so a table has to come after
 * the tables it refers to. The import data is only read.
 */
#include "fake_import_check.h"

#include "fake_record_helpers.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <cmath>

namespace FakeImportCheck {

namespace {

// The rules for one table, held as data so that `rowProblem` serves them all. A field may stand in
// several lists: `quantity` is in `required`, which demands a value, and in `numbers`, which
// checks its form.
struct ImportTable {
    const char *key;
    const char *noun;
    std::initializer_list<const char *> names;        // non-blank texts; unique for parties and products
    std::initializer_list<const char *> numbers;      // optional numbers
    std::initializer_list<const char *> required;     // required numbers or dates
    std::initializer_list<const char *> dates;        // record days
    std::initializer_list<std::pair<const char *, const char *>> references; // key -> table
};

// The order matters: suppliers come before products, and products before purchases, sales and
// returns, because a row can refer only to ids and names already collected.
const ImportTable kImportTables[] = {
    {"suppliers", "供应商", {"name"}, {}, {}, {}, {}},
    {"customers", "客户", {"name"}, {}, {}, {}, {}},
    {"employees", "员工", {"name"}, {}, {}, {}, {}},
    {"products", "产品", {"name"}, {"stock"}, {}, {}, {{"supplierId", "suppliers"}}},
    {"purchases", "采购记录", {"productName"}, {"quantity", "totalPurchasePrice"}, {"quantity"}, {"purchaseDate"},
     {{"supplierId", "suppliers"}}},
    {"sales", "销售记录", {"productName"}, {"quantity", "totalSalePrice"}, {"quantity"}, {"saleDate"},
     {{"customerId", "customers"}}},
    {"returns", "退货记录", {"productName"}, {"quantity", "totalReturnPrice"}, {"quantity"}, {"returnDate"},
     {{"customerId", "customers"}}},
    {"income", "进账记录", {}, {"amount", "discount"}, {"amount", "incomeDate"}, {"incomeDate"},
     {{"customerId", "customers"}, {"employeeId", "employees"}}},
    {"remittance", "汇款记录", {}, {"amount"}, {"amount", "remittanceDate"}, {"remittanceDate"},
     {{"supplierId", "suppliers"}, {"employeeId", "employees"}}},
};

// Only the first ten characters are parsed: "2024-05-01" and "2024-05-01T08:00" pass, "2024-5-1"
// is too short, and "2024-02-30" is no valid date.
bool isDay(const QString &value) {
    const bool timeFollows = value.size() > 10 && (value[10] == QLatin1Char('T') || value[10] == QLatin1Char(' '));
    return (value.size() == 10 || timeFollows) && QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd")).isValid();
}

// The problem of one row, as "<field> ..." in the server's words, or none.
std::optional<QString> rowProblem(const ImportTable &t, const FakeJson &row, QHash<QString, QSet<qint64>> &ids,
                                  QHash<QString, QSet<QString>> &names) {
    // A null counts the same as a missing key in every test below.
    const auto given = [&row](const char *key) { return row.contains(key) && !row[key].is_null(); };
    const auto field = [](const char *key, const char *problem) {
        return QLatin1String(key) + QString::fromUtf8(problem);
    };
    if (given("id")) {
        if (!row["id"].is_number_integer())
            return field("id", " 必须是整数");
        // Ids are unique within a table, not across tables: supplier 1 and customer 1 can stand in
        // the same file.
        if (ids[QString::fromLatin1(t.key)].contains(row["id"].get<qint64>()))
            return field("id", " 重复");
        ids[QString::fromLatin1(t.key)].insert(row["id"].get<qint64>());
    }
    for (const char *key : t.required)
        if (!given(key))
            return field(key, " 不能为空");
    for (const char *key : t.names) {
        if (!given(key) || !row[key].is_string() || QString::fromStdString(row[key].get<std::string>()).trimmed().isEmpty())
            return field(key, " 必须是非空文本");
        const QString name = QString::fromStdString(row[key].get<std::string>());
        // A `productName` refers to a product by its text, so it may repeat and must already be
        // known. Any other name is the row's own and is claimed for its table. Names are compared
        // as written; the trimming above serves only the blank test.
        if (QLatin1String(key) == QLatin1String("productName")) {
            if (!names.value(QStringLiteral("products")).contains(name))
                return field(key, " 不是文件中的产品");
        } else {
            QSet<QString> &taken = names[QString::fromLatin1(t.key)];
            if (taken.contains(name))
                return field(key, " 重复: ") + name;
            taken.insert(name);
        }
    }
    for (const char *key : t.numbers) {
        if (!given(key))
            continue;
        // The finite test is needed besides the bound below, since a NaN compares false with
        // everything and would pass it.
        if (!row[key].is_number() || !std::isfinite(row[key].get<double>()))
            return field(key, " 必须是数字");
        // The bound applies to both signs and includes the limit itself.
        if (std::abs(row[key].get<double>()) > FakeRecords::kLargestNumber)
            return field(key, " 不能超过1000000000000");
    }
    for (const char *key : t.dates)
        if (given(key) && (!row[key].is_string() || !isDay(QString::fromStdString(row[key].get<std::string>()))))
            return field(key, " 日期格式无效，应为 YYYY-MM-DD");
    for (const auto &[key, table] : t.references) {
        if (!given(key))
            continue;
        if (!row[key].is_number_integer())
            return field(key, " 必须是整数");
        const qint64 id = row[key].get<qint64>();
        // An id of 0 means no reference. `value()` gives an empty set for a table that had no
        // rows, so any other id pointing there is refused.
        if (id != 0 && !ids.value(QString::fromLatin1(table)).contains(id))
            return field(key, " 引用的记录不在导入数据中");
    }
    return std::nullopt;
}

} // namespace

std::optional<FakeReply> refusal(const FakeJson &data) {
    QHash<QString, QSet<qint64>> ids;
    QHash<QString, QSet<QString>> names;
    for (const ImportTable &t : kImportTables) {
        // `data` must be a JSON object, as `value()` throws on anything else. A table that is
        // missing or null is skipped.
        const FakeJson rows = data.value(t.key, FakeJson());
        if (rows.is_null())
            continue;
        if (!rows.is_array())
            return FakeRecords::invalid(QStringLiteral("%1数据必须是数组").arg(QString::fromUtf8(t.noun)));
        // Rows are counted from 1 within each table: a second sale without a quantity is reported
        // as "第 2 条销售记录: quantity 不能为空".
        int number = 0;
        for (const FakeJson &row : rows) {
            ++number;
            const auto problem = row.is_object() ? rowProblem(t, row, ids, names) : std::optional(QStringLiteral("必须是对象"));
            if (problem)
                return FakeRecords::invalid(
                    QStringLiteral("第 %1 条%2: %3").arg(number).arg(QString::fromUtf8(t.noun), *problem));
        }
    }
    return std::nullopt;
}

} // namespace FakeImportCheck
