#pragma once

// The cascade section of the audit-log detail dialog: what else an operation changed, read from
// the cascade record stored in the entry's old data. The content is worked out as a list of
// lines (plain data), which a small widget draws.

#include "utils/json_utils.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace CascadeInfo {

enum class Style { lead, plain, count, total, note, divider };
// The mark before a count line.
enum class Mark { none, update, remove };

struct Line {
    Style style = Style::plain;
    Mark mark = Mark::none;
    QString text;  // a count line: its label, "：", the count and " 条"
    QColor colour; // the text's, or a count line's mark and count
    QString count; // a count line's count
    bool operator==(const Line &other) const = default;
};

// The title of a kind ("产品级联删除"), "级联操作信息" for any other or none.
QString title(const QString &kind);

// The lines inside the box, in order, for the record's kind.
QList<Line> content(const Json &cascadeInfo, const QString &kind);
// The blocks that a "product_name_sync" record nests.
QList<Line> supplierSyncInfo(const Json &supplierSync);
QList<Line> supplierNoSyncInfo(const Json &supplierNoSync);
// One count line: "采购记录：2 条" with an update mark in blue, or a delete mark in red.
Line affectedItem(const QString &label, const Json &count, bool isDelete = false);

// The whole section (title row and box, "cascadeSection"), or null for a missing or empty
// record.
QWidget *buildSection(const Json &cascadeInfo, QWidget *parent);

} // namespace CascadeInfo

// Draws lines of a cascade box one under the other, left-aligned ("cascadeLine" labels,
// "divider" frames).
class CascadeLinesView : public QWidget {
    Q_OBJECT
public:
    CascadeLinesView(const QList<CascadeInfo::Line> &lines, QWidget *parent);
};
