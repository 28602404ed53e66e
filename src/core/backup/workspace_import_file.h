#pragma once

// The workspace data file that the data management screen's import reads: decoded strictly
// (well-formed UTF-8 only; a leading byte-order mark is not dropped, files written by this
// system have none), checked whole before anything is written, and summed up for the
// confirmation dialog.

#include "models/workspace_key.h"
#include "utils/json_utils.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>
#include <utility>

// A file without "exportInfo" or "data": not a data file the import takes.
class ImportFileRefused : public std::runtime_error {
public:
    ImportFileRefused();
};

namespace WorkspaceImportFile {

// The text decoded strictly and parsed; the root must be an object. Throws std::runtime_error
// (JsonParseError for text that is not JSON) with the reason.
Json decode(const QByteArray &bytes);

// What the confirmation dialog shows of a file.
struct Summary {
    QString username;      // "未知" when the header has none
    QString workspaceName; // likewise
    QString exportTime;
    QString version;
    bool otherUser = false;      // the file's user name is not the signed-in user's
    bool otherWorkspace = false; // its header names another workspace than the current one
    // The rows per table, in the dialog's order: 产品, 供应商, 客户, 员工, 采购, 销售, 退货, 进账, 汇款.
    QList<std::pair<QString, qint64>> counts;
};

// Checks the whole file and sums it up. Throws ImportFileRefused when "exportInfo" or "data"
// is missing, and std::runtime_error when "data" is not an object or a table is not a list.
Summary summarize(const Json &file, const QString &username, const WorkspaceKey &workspace);

// The count line of a server import's answer: "供应商: 2, 客户: 1, ..., 汇款: 0", a count the
// answer lacks written as null; the empty text when the answer has no "counts".
QString countLine(const Json &answer);

} // namespace WorkspaceImportFile
