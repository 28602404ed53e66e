#pragma once

// The difference report as the comparison screen shows it, read tolerantly: a missing or
// mistyped part reads as empty, list items that are not objects are skipped, and missing
// counts read as 0. Also the texts of an entry (sign, type text, tile lines) and the one form
// of a value in a cell, shared by the report's tiles and the entry dialog.

#include "utils/json_utils.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ReportFieldChange {
    QString field;
    Json left;
    Json right;
};

struct ReportEntry {
    QString type; // trimmed; "added", "removed", "modified" or anything else
    QString key;
    Json left = Json::object();
    Json right = Json::object();
    QList<ReportFieldChange> fieldChanges;
};

struct ReportTable {
    QString table;
    QString tableLabel;
    qint64 leftCount = 0;
    qint64 rightCount = 0;
    qint64 added = 0;
    qint64 removed = 0;
    qint64 modified = 0;
    qint64 unchanged = 0;
    qint64 omittedEntries = 0;
    QList<ReportEntry> entries;
};

struct ComparisonReport {
    QString leftLabel;  // "左侧" when the report has no text there
    QString rightLabel; // "右侧" likewise
    qint64 added = 0;
    qint64 removed = 0;
    qint64 modified = 0;
    qint64 unchanged = 0;
    QList<ReportTable> tables;

    static ComparisonReport read(const Json &report);
};

namespace ComparisonReportText {

// "(空)" for null and the empty text, a text as it stands, any other value in its text form.
QString formatCellValue(const Json &value);
// "+", "-", "~", or a blank for any other type.
QString entryPrefix(const QString &type);
// "新增", "删除", "修改", or "变更".
QString entryTypeText(const QString &type);
// The tile's lines under its title: "field: left → right" per change of a modified entry that
// has changes; otherwise the compact JSON of the left record (removed) or the right one, with
// non-ASCII characters as they are.
QStringList tileLines(const ReportEntry &entry);
// "仅展示前 300 条差异，另有 N 条未展示。"
QString omittedNotice(qint64 omitted);

} // namespace ComparisonReportText
