#include "backup/workspace_data_check.h"

#include "books/book_field_rules.h"
#include "models/records/payment_method.h"
#include "models/records/product_unit.h"
#include "utils/book_number.h"
#include "utils/dates/record_day.h"
#include "utils/text/code_point_text.h"

#include <QDate>

#include <QHash>

#include <cmath>

namespace WorkspaceDataCheck {

namespace {

enum class FieldKind {
    id,          // the row's own integer id, unique in its table
    reference,   // an integer naming a row of `table` of the file; 0 names none
    name,        // a non-blank text, unique in its table
    productName, // a non-blank text naming a product of the file
    number,      // a figure under its field's rule (BookFieldRules)
    day,         // a date text, kept as it stands
    text,        // any text
    unit,        // a text; one outside the units is stored as 公斤
    payment,     // a text; one outside the payment methods is stored as 现金
};

struct FieldRule {
    const char *key;
    const char *label;
    FieldKind kind;
    bool required = false;
    const char *table = nullptr; // what a reference names
    bool missingIsNull = false;  // a reference to a missing row becomes null (else 0)
};

struct TableRule {
    const char *key;
    const char *noun; // "第 3 条" + noun
    QList<FieldRule> fields;
};

QList<FieldRule> partyFields() {
    return {{"id", "编号", FieldKind::id},
            {"name", "名称", FieldKind::name, true},
            {"note", "备注", FieldKind::text}};
}

QList<FieldRule> stockFields(const char *dateKey, const char *partyKey, const char *partyTable, const char *partyLabel,
                             const char *totalKey) {
    return {{"id", "编号", FieldKind::id},
            {"productName", "产品名称", FieldKind::productName, true},
            {"quantity", "数量", FieldKind::number, true},
            {dateKey, "日期", FieldKind::day},
            {partyKey, partyLabel, FieldKind::reference, false, partyTable},
            {totalKey, "总价", FieldKind::number},
            {"note", "备注", FieldKind::text}};
}

// Parties before the tables that name them, products before the records that name them.
const QList<TableRule> &tableRules() {
    static const QList<TableRule> rules{
        {"suppliers", "供应商", partyFields()},
        {"customers", "客户", partyFields()},
        {"employees", "员工", partyFields()},
        {"products",
         "产品",
         {{"id", "编号", FieldKind::id},
          {"name", "名称", FieldKind::name, true},
          {"description", "描述", FieldKind::text},
          {"stock", "库存", FieldKind::number},
          {"unit", "单位", FieldKind::unit},
          {"supplierId", "供应商", FieldKind::reference, false, "suppliers", true}}},
        {"purchases", "采购记录",
         stockFields("purchaseDate", "supplierId", "suppliers", "供应商", "totalPurchasePrice")},
        {"sales", "销售记录", stockFields("saleDate", "customerId", "customers", "客户", "totalSalePrice")},
        {"returns", "退货记录", stockFields("returnDate", "customerId", "customers", "客户", "totalReturnPrice")},
        {"income",
         "进账记录",
         {{"id", "编号", FieldKind::id},
          {"incomeDate", "日期", FieldKind::day, true},
          {"customerId", "客户", FieldKind::reference, false, "customers"},
          {"amount", "金额", FieldKind::number, true},
          {"discount", "优惠", FieldKind::number},
          {"employeeId", "经手人", FieldKind::reference, false, "employees"},
          {"paymentMethod", "付款方式", FieldKind::payment},
          {"note", "备注", FieldKind::text}}},
        {"remittance",
         "汇款记录",
         {{"id", "编号", FieldKind::id},
          {"remittanceDate", "日期", FieldKind::day, true},
          {"supplierId", "供应商", FieldKind::reference, false, "suppliers"},
          {"amount", "金额", FieldKind::number, true},
          {"employeeId", "经手人", FieldKind::reference, false, "employees"},
          {"paymentMethod", "付款方式", FieldKind::payment},
          {"note", "备注", FieldKind::text}}},
    };
    return rules;
}

[[noreturn]] void refuse(const QString &message) { throw ApiError(message, QStringLiteral("VALIDATION_ERROR")); }

// A value as the words quote it: a field of megabytes is named by its beginning.
QString quoted(const QString &text) { return QStringLiteral("“%1”").arg(quotedPrefix(text)); }

// "2024-02-30": four, two and two digits between hyphens, but no day of the calendar. Such a
// text has the day form and is told apart from one that does not.
bool isFormedButNoDay(const QString &text) {
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    if (text.size() > 10 && text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' '))
        return false;
    return !QDate(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt()).isValid();
}

// What the file's tables hold that later tables refer to, by table key.
struct Seen {
    QHash<QString, QHash<qint64, qsizetype>> ids;      // id -> its row number
    QHash<QString, QHash<QString, qsizetype>> names;   // name -> its row number
};

class RowCheck {
public:
    RowCheck(const TableRule &table, qsizetype number, Json &row, Seen &seen, QStringList &notes)
        : _table(table), _number(number), _row(row), _seen(seen), _notes(notes) {}

    void field(const FieldRule &rule) {
        const auto it = _row.find(rule.key);
        const bool given = it != _row.end() && !it->is_null();
        if (!given) {
            if (rule.required)
                fault(rule, QStringLiteral("不能为空"));
            return;
        }
        Json &value = *it;
        switch (rule.kind) {
        case FieldKind::id:
            return id(rule, value);
        case FieldKind::reference:
            return reference(rule, value);
        case FieldKind::name:
        case FieldKind::productName:
            return name(rule, value);
        case FieldKind::number:
            return number(rule, value);
        case FieldKind::day:
            return day(rule, value);
        case FieldKind::text:
            if (!value.is_string())
                fault(rule, QStringLiteral("不是文本"));
            return;
        case FieldKind::unit:
            return choice(rule, value, ProductUnit::fromString, QStringLiteral("单位列表"));
        case FieldKind::payment:
            return choice(rule, value, PaymentMethod::fromString, QStringLiteral("付款方式列表"));
        }
    }

private:
    QString where(const FieldRule &rule) const {
        return QStringLiteral("第 %1 条%2的%3").arg(_number).arg(QString::fromUtf8(_table.noun), QString::fromUtf8(rule.label));
    }

    [[noreturn]] void fault(const FieldRule &rule, const QString &problem) const { refuse(where(rule) + problem); }

    // Any text: the lists read a date text as it is stored (its day when it has one), so what
    // a server or an earlier version wrote is kept, and said.
    void day(const FieldRule &rule, const Json &value) const {
        if (!value.is_string())
            fault(rule, QStringLiteral("不是文本"));
        const QString text = JsonUtils::toQString(value.get<std::string>());
        if (isBookDayText(text))
            return;
        if (isFormedButNoDay(text))
            _notes << where(rule) + quoted(text) + QStringLiteral("不是日历上的日期，已原样保留");
        else
            _notes << where(rule) + quoted(text) + QStringLiteral("不是 yyyy-MM-dd 日期，已原样保留");
    }

    // A text the books have no such value for is stored as the first of the list (公斤, 现金),
    // as the books read it; the file is changed to match, so a server import stores the same,
    // and the row is named.
    template <typename Choice>
    void choice(const FieldRule &rule, Json &value, Choice (*fromString)(const QString &), const QString &list) const {
        if (!value.is_string())
            fault(rule, QStringLiteral("不是文本"));
        const QString text = JsonUtils::toQString(value.get<std::string>());
        const QString stored = fromString(text).displayText();
        if (stored == text)
            return;
        _notes << where(rule) + quoted(text) + QStringLiteral("不在%1中，已记为%2").arg(list, stored);
        value = JsonUtils::toStd(stored);
    }

    qint64 integer(const FieldRule &rule, const Json &value) const {
        if (!value.is_number_integer())
            fault(rule, QStringLiteral("不是整数"));
        const std::optional<qint64> v = JsonUtils::integerValue<qint64>(value);
        if (!v)
            fault(rule, QStringLiteral("不是整数"));
        return *v;
    }

    void id(const FieldRule &rule, const Json &value) {
        const qint64 v = integer(rule, value);
        QHash<qint64, qsizetype> &ids = _seen.ids[QString::fromLatin1(_table.key)];
        if (const auto earlier = ids.constFind(v); earlier != ids.constEnd())
            fault(rule, QStringLiteral("与第 %1 条重复").arg(*earlier));
        ids.insert(v, _number);
    }

    // A party that is not in the file was deleted after the record named it: the reference
    // becomes what a party delete leaves (0, a product's supplier none), and that is said. A
    // file holding a party of id 0 gets none instead, which names no party either.
    void reference(const FieldRule &rule, Json &value) const {
        const qint64 v = integer(rule, value);
        const QHash<qint64, qsizetype> &ids = _seen.ids.value(QString::fromLatin1(rule.table));
        if (v == 0 || ids.contains(v))
            return;
        const bool none = rule.missingIsNull || ids.contains(0);
        value = none ? Json() : Json(0);
        _notes << where(rule) + QStringLiteral("（编号 %1）在文件中找不到，已记为%2")
                                    .arg(v)
                                    .arg(rule.missingIsNull ? QStringLiteral("未分配") : QStringLiteral("已删除"));
    }

    void name(const FieldRule &rule, const Json &value) {
        if (!value.is_string())
            fault(rule, QStringLiteral("不是文本"));
        const QString text = JsonUtils::toQString(value.get<std::string>());
        if (!BookFieldRules::isBookName(text))
            fault(rule, QStringLiteral("不能为空"));
        if (rule.kind == FieldKind::productName) {
            if (!_seen.names.value(QStringLiteral("products")).contains(text))
                fault(rule, QStringLiteral("在文件的产品中找不到: ") + quotedPrefix(text));
            return;
        }
        QHash<QString, qsizetype> &names = _seen.names[QString::fromLatin1(_table.key)];
        if (const auto earlier = names.constFind(text); earlier != names.constEnd())
            fault(rule, quoted(text) + QStringLiteral("与第 %1 条重复").arg(*earlier));
        names.insert(text, _number);
    }

    // The held rule: a file this program or another wrote holds what the books held (a server's
    // residue, another client's zero quantity or negative total), and a backup always restores
    // into its workspace. Only what no arithmetic can make is refused.
    void number(const FieldRule &rule, const Json &value) const {
        if (!value.is_number())
            fault(rule, QStringLiteral("不是数字"));
        if (!isHeldNumber(value.get<double>()))
            fault(rule, BookFieldRules::outOfHeldRangeProblem());
    }

    const TableRule &_table;
    qsizetype _number;
    Json &_row;
    Seen &_seen;
    QStringList &_notes;
};

} // namespace

QStringList checkAndMap(Json &data) {
    if (!data.is_object())
        refuse(QStringLiteral("文件的数据部分不是对象"));
    Seen seen;
    QStringList notes;
    for (const TableRule &table : tableRules()) {
        const auto rows = data.find(table.key);
        if (rows == data.end() || rows->is_null())
            continue;
        if (!rows->is_array())
            refuse(QStringLiteral("%1数据不是列表").arg(QString::fromUtf8(table.noun)));
        qsizetype number = 0;
        for (Json &row : *rows) {
            ++number;
            if (!row.is_object())
                refuse(QStringLiteral("第 %1 条%2不是对象").arg(number).arg(QString::fromUtf8(table.noun)));
            RowCheck check(table, number, row, seen, notes);
            for (const FieldRule &rule : table.fields)
                check.field(rule);
        }
    }
    return notes;
}

} // namespace WorkspaceDataCheck
