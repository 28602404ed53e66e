// Customers, suppliers and employees: one set of routes per kind of party.
#include "fake_record_helpers.h"

#include <algorithm>

namespace {

using namespace FakeRecords;

// A collection whose records name a party, and what the party's deletion leaves there.
struct FakeReference {
    // Also supplies the count names: "sales" becomes "affected_sales" in the deletion log and
    // "sales" in the related-records reply.
    const char *collection;
    // A record may carry the party's id in either spelling, so both have to be given for namingKey
    // to find it.
    const char *camelKey;
    const char *snakeKey;
    bool clearsToNull; // products lose their supplier; records keep 0
};

// One row of data per kind of party. The handlers hold no customer, supplier or employee code of
// their own, so a kind is changed by changing its row.
struct FakePartyKind {
    // Serves as the key in the state's records, the path segment after "/api/" and the name of the
    // array in the "/all" reply, so the three change together.
    const char *collection;
    const char *noun;
    // Goes into the audit log as it stands, and before "_delete_update_relations" in the cascade's
    // operation, as in "customer_delete_update_relations".
    const char *entityType;
    QList<FakeReference> references;
    const char *cascadeNote; // the "note" of the deletion's cascade_info
};

// The list is a function-local static because recordsOf and onParty in registerKind capture a kind
// by reference. Handlers keep copies of recordsOf and call it long after registration, so the
// kinds must outlive them.
const QList<FakePartyKind> &partyKinds() {
    static const QList<FakePartyKind> kinds{
        {"customers",
         "客户",
         "customer",
         {{"sales", "customerId", "customer_id", false},
          {"returns", "customerId", "customer_id", false},
          {"income", "customerId", "customer_id", false}},
         "关联记录的客户ID已设为0（未知客户）"},
        {"suppliers",
         "供应商",
         "supplier",
         {{"purchases", "supplierId", "supplier_id", false},
          {"products", "supplierId", "supplier_id", true},
          {"remittance", "supplierId", "supplier_id", false}},
         "采购和汇款记录的供应商ID已设为0（未知供应商），产品的供应商ID已设为NULL（未分配）"},
        {"employees",
         "员工",
         "employee",
         {{"income", "employeeId", "employee_id", false}, {"remittance", "employeeId", "employee_id", false}},
         "关联记录的员工ID已设为0（未知员工）"},
    };
    return kinds;
}

QString noun(const FakePartyKind &kind) { return QString::fromUtf8(kind.noun); }

// An absent key, a null and a value that is no string all come back as nullopt, so a caller can't
// tell them apart. An empty string is a value and does come back.
std::optional<FakeJson> textField(const FakeJson &body, const char *key) {
    if (!body.is_object() || !body.contains(key) || body[key].is_null())
        return std::nullopt;
    return body[key].is_string() ? std::optional<FakeJson>(body[key]) : std::nullopt;
}

// Names match exactly, with case and spaces counting. An update passes the record's own id as
// exceptId so that it can keep its name; a creation passes 0.
bool nameTaken(const Table &records, const std::string &name, qint64 exceptId) {
    return std::any_of(records.begin(), records.end(),
                       [&](const FakeJson &r) { return r["id"].get<qint64>() != exceptId && r["name"] == name; });
}

// The key under which `record` names party `id`, or nullptr.
const char *namingKey(const FakeJson &record, const FakeReference &ref, qint64 id) {
    // The camelCase key is tried first and the first match wins. Only whole numbers count: a null
    // or a text "5" under the key does not name party 5.
    for (const char *key : {ref.camelKey, ref.snakeKey})
        if (record.contains(key) && record[key].is_number_integer() && record[key].get<qint64>() == id)
            return key;
    return nullptr;
}

// Counts records, not keys: a record that names the party under both spellings counts once.
int countReferences(FakeState &state, qint64 workspaceId, const FakeReference &ref, qint64 id) {
    const Table &records = state.records[ref.collection][workspaceId];
    return int(
        std::count_if(records.begin(), records.end(), [&](const FakeJson &r) { return namingKey(r, ref, id) != nullptr; }));
}

// What the deletion did to the records that named the party, counted before the change;
// null when no record named it.
FakeJson cascadeInfo(FakeState &state, qint64 workspaceId, const FakePartyKind &kind, qint64 id) {
    // With two sales and one return naming customer 7, this gives affected_sales 2,
    // affected_returns 1, affected_income 0 and total_affected 3. Collections without a match keep
    // their 0 entry.
    FakeJson info = FakeJson::object();
    info["operation"] = std::string(kind.entityType) + "_delete_update_relations";
    int total = 0;
    for (const FakeReference &ref : kind.references) {
        const int n = countReferences(state, workspaceId, ref, id);
        info[std::string("affected_") + ref.collection] = n;
        total += n;
    }
    info["total_affected"] = total;
    info["note"] = kind.cascadeNote;
    return total > 0 ? info : FakeJson();
}

// Takes the body's name and note; a refusal when the name is missing.
std::optional<FakeReply> readBody(const FakeRequest &r, std::string &name, std::optional<FakeJson> &note) {
    // On success name and note are filled and nullopt is returned. When a refusal comes back,
    // neither has been set, so callers must return it before using them.
    const FakeJson body = r.json();
    const auto nameValue = filledText(body, "name");
    if (!nameValue)
        return invalid(QStringLiteral("名称不能为空"));
    name = nameValue->toStdString();
    note = textField(body, "note");
    return std::nullopt;
}

FakeReply duplicateName(const FakePartyKind &kind) {
    return FakeReply::error(400, noun(kind) + QStringLiteral("名称已存在"), QStringLiteral("DUPLICATE"));
}

void registerKind(FakeBusinessServer &server, const FakePartyKind &kind) {
    const QString collection = QString::fromLatin1(kind.collection);
    const QString base = QStringLiteral("/api/") + collection;
    const QString one = base + QStringLiteral("/(\\d+)");
    // The explicit Table & return type matters: without it the lambda would return a copy, and a
    // creation would insert its record into that copy instead of the server's state.
    auto recordsOf = [&server, &kind](qint64 workspaceId) -> Table & {
        return server.state().records[kind.collection][workspaceId];
    };
    // A handler of one existing party of the workspace (NOT_FOUND otherwise).
    auto onParty = [&server, collection, &kind](OneRecordHandler handler) {
        return onRecord(server, collection, notFound(noun(kind)), std::move(handler));
    };

    server.route("GET", base + QStringLiteral("/all"),
                 inWorkspace(server, [kind, recordsOf](const FakeRequest &, const auto &, const Caller &, qint64 ws) {
                     // values() gives a copy, so sorting leaves the table alone. Names are
                     // compared as JSON strings, by their UTF-8 bytes, which gives code point
                     // order and not a Chinese dictionary order.
                     QList<FakeJson> list = recordsOf(ws).values();
                     std::sort(list.begin(), list.end(),
                               [](const FakeJson &a, const FakeJson &b) { return a["name"] < b["name"]; });
                     FakeJson data = FakeJson::object();
                     // Set before the loop so that a workspace without parties answers with an
                     // empty array; otherwise the key would be missing from the reply.
                     data[kind.collection] = FakeJson::array();
                     for (const FakeJson &record : list)
                         data[kind.collection].push_back(record);
                     return FakeReply::ok(data);
                 }));

    server.route("GET", one, inWorkspace(server, onParty([](const FakeRequest &, const Caller &, qint64, Table &records, qint64 id) {
                                          return FakeReply::ok(records.value(id));
                                      })));

    RecordRoutes routes;
    // The paged list, newest first.
    routes.list = [recordsOf](const FakeRequest &r, const auto &, const Caller &, qint64 ws) {
        return pageReply(highestIdFirst(recordsOf(ws)), r, Paging{"items", 20});
    };
    // The id is drawn only after the name has passed both checks, so a refused creation uses up no
    // id.
    routes.create = [&server, kind, recordsOf](const FakeRequest &r, const auto &, const Caller &caller, qint64 ws) {
        std::string name;
        std::optional<FakeJson> note;
        if (auto refusal = readBody(r, name, note))
            return *refusal;
        Table &records = recordsOf(ws);
        if (nameTaken(records, name, 0))
            return duplicateName(kind);
        const qint64 id = server.state().nextRecordId++;
        const std::string now = FakeState::nowText().toStdString();
        FakeJson record = FakeJson::object();
        record["id"] = id;
        record["userId"] = caller.userId;
        record["name"] = name;
        record["note"] = note.value_or(FakeJson());
        record["created_at"] = now;
        record["updated_at"] = now;
        records.insert(id, record);
        // With null as the old data the log entry gets no "changes" map; logChange builds one only
        // from two objects.
        logChange(server.state(), ws, caller, "CREATE", kind.entityType, id, QString::fromStdString(name),
                  nullptr, auditData(record));
        return FakeReply::ok(record, QStringLiteral("创建成功"));
    };

    routes.update = onParty([&server, kind](const FakeRequest &r, const Caller &caller, qint64 ws, Table &records, qint64 id) {
        std::string name;
        std::optional<FakeJson> note;
        if (auto refusal = readBody(r, name, note))
            return *refusal;
        if (nameTaken(records, name, id))
            return duplicateName(kind);
        // This is a reference into the table, so the assignments below change the stored record at
        // once. The copy in `before` must therefore be taken first, or old and new data would be
        // equal in the log.
        FakeJson &record = records[id];
        const FakeJson before = auditData(record);
        record["name"] = name;
        // A body without a note, or with a null one, leaves the stored note as it is. An empty
        // text replaces it.
        if (note)
            record["note"] = *note;
        record["updated_at"] = FakeState::nowText().toStdString();
        logChange(server.state(), ws, caller, "UPDATE", kind.entityType, id,
                  QString::fromStdString(name), before, auditData(record));
        return FakeReply::ok(record, QStringLiteral("更新成功"));
    });

    routes.remove = onParty([&server, kind](const FakeRequest &, const Caller &caller, qint64 ws, Table &records, qint64 id) {
        // Must run before the loop below: once the ids are cleared no record names the party, all
        // counts would be 0 and the log would lose its cascade.
        const FakeJson cascade = cascadeInfo(server.state(), ws, kind, id);
        // The referring records stay and only lose the id, under the key that held it. Deleting
        // supplier 3 turns a purchase's supplierId 3 into 0 and a product's into null.
        for (const FakeReference &ref : kind.references)
            for (FakeJson &record : server.state().records[ref.collection][ws])
                if (const char *key = namingKey(record, ref, id))
                    record[key] = ref.clearsToNull ? FakeJson() : FakeJson(0);
        // take() removes the party and hands back its record, which the log entry still needs for
        // the name and the old data.
        const FakeJson removed = records.take(id);
        FakeJson oldData = auditData(removed);
        if (!cascade.is_null())
            oldData["cascade_info"] = cascade;
        logChange(server.state(), ws, caller, "DELETE", kind.entityType, id,
                  QString::fromStdString(removed["name"].get<std::string>()), oldData, nullptr);
        return FakeReply::ok(nullptr, QStringLiteral("删除成功"));
    });
    // The role checks on writing come in here. The GET routes registered directly in this function
    // only ask for membership of the workspace, so viewers can use them.
    registerRecordRoutes(server, collection, routes);

    // Of an existing party only: the server answers a missing one as it answers any other route
    // of that party.
    server.route("GET", one + QStringLiteral("/related-records"),
                 inWorkspace(server, onParty([&server, kind](const FakeRequest &, const Caller &, qint64 ws, Table &, qint64 id) {
                     FakeJson data = FakeJson::object();
                     for (const FakeReference &ref : kind.references)
                         data[ref.collection] = countReferences(server.state(), ws, ref, id);
                     return FakeReply::ok(data);
                 })));
}

} // namespace

void registerPartyRoutes(FakeBusinessServer &server) {
    for (const FakePartyKind &kind : partyKinds())
        registerKind(server, kind);
}
