#pragma once

// One page of a local list, in the order "<sort key> DESC, id DESC".
//
// A whole list is read page after page (readAllPages). With LIMIT/OFFSET alone, SQLite walks
// every skipped row again for each page, and a COUNT is taken for each page too, so reading a
// list costs the square of its length. The reader therefore remembers, per connection, where
// the pages of recent lists ended and what their count was; when a later page of the same list
// is asked for and the data has not changed since (`Db::DataStamp`), that page continues after
// the remembered row through the paging index (keyset paging) and the count is reused. Pages
// of a whole read may reach the worker out of turn (several are in flight): a page whose
// predecessor has not been read yet reads the pages in between along with its own, and keeps
// them for their own jobs. The rows are always exactly those LIMIT/OFFSET would give. A first
// page, a jump far beyond the pages read, or any change in between takes the plain
// LIMIT/OFFSET; its COUNT is taken again only when the data changed since the count of that
// list was last taken (a list opened again shows at once).
//
// The sort key is an expression of the table's paging index (DatabaseSchema::pagingIndexes);
// it may be NULL for some rows, which SQLite sorts last in descending order.

#include "database/db.h"

#include <QString>
#include <QVariantList>

// A list limited to a condition: identifiers from fixed texts in code, values bound.
struct LocalPageQuery {
    QString table;
    QString sortKey;     // "COALESCE(saleDate, created_at)"
    QString condition;   // "userId = ? AND workspaceId = ? AND incomeDate >= ?"
    QVariantList args;   // the condition's values
    bool operator==(const LocalPageQuery &) const = default;
};

struct LocalPage {
    qint64 total = 0;
    Rows rows;
};

class LocalPageReader {
public:
    // Page `page` (from 1) of `pageSize` rows, inside a database job.
    static LocalPage read(Db &d, const LocalPageQuery &query, int page, int pageSize);
};
