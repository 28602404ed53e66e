#include "backup/books_stamp.h"

#include "database/database_helper.h"
#include "utils/failure.h"
#include "utils/text/console_line.h"

namespace BooksStamp {

QCoro::Task<std::optional<Stamp>> of(WorkspaceKey workspace) {
    if (!workspace.isLocal())
        co_return std::nullopt;
    // The rows a statement of this connection changed are counted, and other connections'
    // commits move "data_version"; a table made, dropped or altered here moves neither, but it
    // moves the schema's version.
    auto read = [](Db &d) {
        Stamp stamp;
        stamp.data = d.dataStamp();
        stamp.schema = d.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
        return stamp;
    };
    try {
        co_return co_await DatabaseHelper::instance().run(read);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("读取本地数据库状态失败: ") + failureTextForm(e));
    }
    co_return std::nullopt;
}

} // namespace BooksStamp
