// Income and remittances: records of money that name a party (customer or supplier) and an
// employee by id. Kept in camelCase as the client writes them, plus "created_at".
#include "fake_record_helpers.h"

using namespace FakeRecords;

namespace {

// The handlers below serve both kinds of record and differ only by what these fields say.
struct Kind {
    QString collection;   // "income"
    const char *dateKey;  // "incomeDate"
    const char *partyKey; // "customerId"
    QString partyCollection;
    QString partyNoun;
    QString noun;
    // When false, a discount in the body is never stored, though its type is still checked.
    bool hasDiscount;
    bool zeroPartyIsNone; // remittance: supplier 0 is none
    bool filtered;        // income: start_date, end_date, customer_id
    const char *entityType;
    QString unknownParty; // the entity name's party when the record names none
};

// The three flags say that income has a discount, that customer 0 is looked up like any other id,
// and that the list can be filtered.
const Kind kIncome{QStringLiteral("income"), "incomeDate", "customerId", QStringLiteral("customers"), QStringLiteral("客户"),
                   QStringLiteral("进账记录"), true, false, true, "income", QStringLiteral("未知客户")};
const Kind kRemittance{QStringLiteral("remittance"), "remittanceDate", "supplierId", QStringLiteral("suppliers"),
                       QStringLiteral("供应商"), QStringLiteral("汇款记录"), false, true, false, "remittance",
                       QStringLiteral("未知供应商")};

const QStringList kPaymentMethods{QStringLiteral("现金"), QStringLiteral("微信转账"), QStringLiteral("银行卡")};

// The refusal of a payment method outside the three, or of a number or date of another form.
std::optional<FakeReply> badFields(const Kind &kind, const FakeJson &body) {
    // A missing or null method passes. One that `text()` cannot read becomes an empty string,
    // which is not in the list and so is refused.
    if (body.contains("paymentMethod") && !body["paymentMethod"].is_null() &&
        !kPaymentMethods.contains(text(body, "paymentMethod").value_or(QString())))
        return invalid(QStringLiteral("支付方式无效"));
    return badFieldTypes(body, {"amount", "discount", kind.partyKey, "employeeId"}, {kind.dateKey});
}

// "张三 (金额: ¥100.0)": the record as its audit-log entries name it.
QString entityName(FakeBusinessServer &server, const Kind &kind, qint64 ws, const FakeJson &record) {
    // The party and the amount come from the record passed in, so an update is logged under its
    // new values.
    return partyName(server, kind.partyCollection, ws, integer(record, kind.partyKey), kind.unknownParty) +
           QStringLiteral(" (金额: ¥") + realText(number(record, "amount").value_or(0)) + QLatin1Char(')');
}

bool isNoParty(const Kind &kind, std::optional<qint64> id) { return !id || (kind.zeroPartyIsNone && *id == 0); }

// Whether the record passes the list filters of the request.
bool matches(const Kind &kind, const FakeJson &record, const FakeRequest &r) {
    if (!kind.filtered)
        return true;
    // Days written as yyyy-MM-dd sort as text in date order, so no parsing is needed. Both bounds
    // are inclusive: a record of 2024-05-31 passes an `end_date` of 2024-05-31.
    const QString date = text(record, kind.dateKey).value_or(QString());
    const QString start = r.queryValue(QStringLiteral("start_date"));
    const QString end = r.queryValue(QStringLiteral("end_date"));
    if ((!start.isEmpty() && date < start) || (!end.isEmpty() && date > end))
        return false;
    // The presence of the parameter decides, not its value. With `customer_id=0` the list holds
    // the records without a customer, because a missing party reads as 0 below.
    if (!r.query.hasQueryItem(QStringLiteral("customer_id")))
        return true;
    const qint64 customer = r.queryValue(QStringLiteral("customer_id")).toLongLong();
    return integer(record, kind.partyKey).value_or(0) == customer;
}

FakeReply list(FakeBusinessServer &server, const Kind &kind, const FakeRequest &r, const Caller &, qint64 ws) {
    return pageReply(newestFirst(table(server, kind.collection, ws), kind.dateKey,
                                 [&](const FakeJson &record) { return matches(kind, record, r); }),
                     r);
}

// The refusal of a party or employee the workspace does not have.
std::optional<FakeReply> missingReference(FakeBusinessServer &server, const Kind &kind, qint64 ws, std::optional<qint64> party,
                                          std::optional<qint64> employee) {
    // An empty optional means there is nothing to look up; callers pass it for ids that need no
    // test. The party goes first, so it is the one named when both are missing.
    if (party && !exists(server, kind.partyCollection, ws, *party))
        return notFound(kind.partyNoun);
    if (employee && !exists(server, QStringLiteral("employees"), ws, *employee))
        return notFound(QStringLiteral("员工"));
    return std::nullopt;
}

// Everything that can refuse comes before the id is drawn, so a refused request uses up no id,
// stores nothing and logs nothing.
FakeReply create(FakeBusinessServer &server, const Kind &kind, const FakeRequest &r, const Caller &caller, qint64 ws) {
    const FakeJson body = r.json();
    const auto date = text(body, kind.dateKey);
    const auto amount = number(body, "amount");
    // Tests whether the values are there, not what they are: an amount of 0 is accepted.
    if (!date || !amount)
        return invalid(QStringLiteral("日期和金额不能为空"));
    if (auto refusal = badFields(kind, body))
        return *refusal;
    const auto party = integer(body, kind.partyKey);
    const auto employee = integer(body, "employeeId");
    // A remittance to supplier 0 becomes "no party" here, so no supplier with id 0 is looked for.
    if (auto refusal = missingReference(server, kind, ws, isNoParty(kind, party) ? std::nullopt : party, employee))
        return *refusal;
    const qint64 id = server.state().nextRecordId++;
    FakeJson record = FakeJson::object();
    record["id"] = id;
    record["userId"] = caller.userId;
    record[kind.dateKey] = stdText(*date);
    // No party is stored as null, never as the 0 the client may have sent for a remittance.
    record[kind.partyKey] = idOrNull(isNoParty(kind, party) ? std::nullopt : party);
    record["amount"] = *amount;
    if (kind.hasDiscount)
        record["discount"] = number(body, "discount").value_or(0.0);
    record["employeeId"] = idOrNull(employee);
    record["paymentMethod"] = stdText(text(body, "paymentMethod").value_or(QStringLiteral("现金")));
    // Copied as it came, whatever its JSON type; null when the body has none.
    record["note"] = body.contains("note") ? body["note"] : FakeJson();
    record["created_at"] = stdText(FakeState::nowText());
    table(server, kind.collection, ws).insert(id, record);
    // A creation has no earlier state, hence the null in front of the new data; a deletion passes
    // them the other way round.
    logChange(server.state(), ws, caller, "CREATE", kind.entityType, id, entityName(server, kind, ws, record), nullptr,
              auditData(record));
    return FakeReply::ok(record);
}

FakeReply update(FakeBusinessServer &server, const Kind &kind, const FakeRequest &r, const Caller &caller, qint64 ws,
                 Table &records, qint64 id) {
    // A working copy: a refusal below leaves the table untouched, and the changes take effect only
    // with the insert near the end. The id must be in `records`, or `value()` would give an empty
    // record.
    FakeJson record = records.value(id);
    const FakeJson body = r.json();
    if (auto refusal = badFields(kind, body))
        return *refusal;
    // Taken before any field changes, or the log would show the new values on both sides.
    const FakeJson before = auditData(record);
    const auto party = integer(body, kind.partyKey);
    // Unlike the party, an employee absent from the body reads as 0 and is cleared below, so a
    // client that wants to keep it has to send it.
    const qint64 employee = integer(body, "employeeId").value_or(0);
    // Only a changed reference is looked up, so a record whose party has been deleted can still be
    // edited. With customer 7 stored and gone, sending 7 again passes, while sending 8 requires
    // that customer 8 exists.
    const bool partyToTest = party && party != integer(record, kind.partyKey) && !isNoParty(kind, party);
    const bool employeeToTest = employee != 0 && employee != integer(record, "employeeId");
    if (auto refusal = missingReference(server, kind, ws, partyToTest ? party : std::nullopt,
                                        employeeToTest ? std::optional<qint64>(employee) : std::nullopt))
        return *refusal;
    // A missing or null field keeps the stored value, so null cannot be used to clear a note.
    for (const char *key : {kind.dateKey, "amount", "discount", "paymentMethod", "note"})
        if (body.contains(key) && !body[key].is_null() && (kind.hasDiscount || std::string(key) != "discount"))
            record[key] = body[key];
    // A body without the party leaves it alone; for a remittance, 0 clears it.
    if (party)
        record[kind.partyKey] = idOrNull(isNoParty(kind, party) ? std::nullopt : party);
    record["employeeId"] = idOrNull(employee == 0 ? std::nullopt : std::optional<qint64>(employee));
    records.insert(id, record);
    logChange(server.state(), ws, caller, "UPDATE", kind.entityType, id, entityName(server, kind, ws, record), before,
              auditData(record));
    return FakeReply::ok(record);
}

FakeReply removeRecord(FakeBusinessServer &server, const Kind &kind, const FakeRequest &, const Caller &caller, qint64 ws,
                       Table &records, qint64 id) {
    // `take()` removes the record and returns it, so its name and data are still at hand for the
    // log.
    const FakeJson record = records.take(id);
    logChange(server.state(), ws, caller, "DELETE", kind.entityType, id, entityName(server, kind, ws, record),
              auditData(record), nullptr);
    return FakeReply::ok(nullptr, QStringLiteral("删除成功"));
}

} // namespace

// The kinds are constants of static storage, so they stay valid for as long as the routes may use
// them.
void registerMoneyRecordRoutes(FakeBusinessServer &server) {
    registerKindRoutes<Kind>(server, kIncome, list, create, update, removeRecord);
    registerKindRoutes<Kind>(server, kRemittance, list, create, update, removeRecord);
}
