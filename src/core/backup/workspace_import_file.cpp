/*
 * Takes an import file from raw bytes to the figures of the confirmation dialog: decode turns the
 * bytes into a JSON object, and summarize checks its outer structure, compares its header with the
 * current user and workspace, and counts the rows. countLine works on the other end, turning a
 * server's answer into text. Nothing here writes data or looks inside a row.
 */
#include "backup/workspace_import_file.h"

#include <QStringDecoder>

ImportFileRefused::ImportFileRefused() : std::runtime_error("文件格式错误，请选择正确的备份文件") {}

namespace WorkspaceImportFile {

namespace {
// Pairs a table's JSON key with its UTF-8 label, which needs QString::fromUtf8 before display.
struct TableName {
    const char *key;
    const char *label;
};
// The dialog's order.
constexpr TableName kDialogOrder[] = {{"products", "产品"},    {"suppliers", "供应商"}, {"customers", "客户"},
                                      {"employees", "员工"},   {"purchases", "采购"},   {"sales", "销售"},
                                      {"returns", "退货"},     {"income", "进账"},      {"remittance", "汇款"}};
// The order of the success message's count line.
constexpr TableName kCountLineOrder[] = {{"suppliers", "供应商"}, {"customers", "客户"},  {"employees", "员工"},
                                         {"products", "产品"},    {"purchases", "采购"},  {"sales", "销售"},
                                         {"returns", "退货"},     {"income", "进账"},     {"remittance", "汇款"}};

QString headerText(const Json &header, const char *key) {
    const Json *value = JsonUtils::find(header, {key});
    return value ? JsonUtils::textForm(*value) : QStringLiteral("未知");
}
} // namespace

Json decode(const QByteArray &bytes) {
    // ConvertInitialBom keeps a leading byte-order mark in the text as U+FEFF; by default the
    // decoder drops it and the check below could not see it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("文件不是有效的 UTF-8 文本");
    // The parser would skip a byte-order mark by itself; the strict reading keeps it as the
    // character it is, which JSON does not allow there.
    if (text.startsWith(QChar(0xFEFF)))
        throw JsonParseError("JSON 解析失败，位置 0");
    // Parses the original bytes; the decoded text serves the two checks above and is then dropped.
    Json root = JsonUtils::parse(bytes);
    if (!root.is_object())
        throw std::runtime_error("文件内容必须是 JSON 对象");
    return root;
}

Summary summarize(const Json &file, const QString &username, const WorkspaceKey &workspace) {
    // Both keys must be known to exist before file[...] below, since operator[] on a const object
    // does not add a missing key.
    if (!file.is_object() || !file.contains("exportInfo") || !file.contains("data"))
        throw ImportFileRefused();
    const Json &header = file["exportInfo"];
    Summary s;
    s.username = headerText(header, "username");
    s.workspaceName = headerText(header, "workspaceName");
    s.version = headerText(header, "version");
    s.exportTime = headerText(header, "exportTime");
    // A header without a user name gives "未知" here, so such a file normally counts as another
    // user's.
    s.otherUser = s.username != username;
    // A file of an earlier version names its workspace by id alone.
    const std::optional<bool> sameWorkspace = workspace.matchesHeader(header);
    const Json *fileWorkspace = JsonUtils::find(header, {"workspaceId"});
    // When matchesHeader gives an answer, it decides. Otherwise the ids are compared: file id 7
    // against current id 7 is the same workspace, while 8, a missing id or one that cannot be read
    // as an integer counts as another.
    s.otherWorkspace = sameWorkspace ? !*sameWorkspace
                                     : !fileWorkspace || JsonUtils::integerValue<qint64>(*fileWorkspace) != workspace.id();

    const Json &data = file["data"];
    if (!data.is_object())
        throw std::runtime_error("data 必须是 JSON 对象");
    for (const TableName &t : kDialogOrder) {
        const Json *rows = JsonUtils::find(data, {t.key});
        if (rows && !rows->is_array())
            throw std::runtime_error(std::string(t.key) + " 必须是 JSON 数组");
        // A table missing from the file still gets its entry, with 0 rows, so the dialog's list
        // keeps its length and order.
        s.counts.append({QString::fromUtf8(t.label), rows ? qint64(rows->size()) : 0});
    }
    return s;
}

QString countLine(const Json &answer) {
    const Json *counts = JsonUtils::find(answer, {"counts"});
    if (!counts)
        return QString();
    QStringList parts;
    for (const TableName &t : kCountLineOrder) {
        // If "counts" is not an object, no lookup is made and each label gets null. With
        // {"suppliers": 2} the line begins "供应商: 2, 客户: null".
        const auto it = counts->is_object() ? counts->find(t.key) : counts->end();
        parts << QString::fromUtf8(t.label) + QStringLiteral(": ") +
                     (counts->is_object() && it != counts->end() ? JsonUtils::textForm(*it) : QStringLiteral("null"));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace WorkspaceImportFile
