#pragma once

#include "compare/comparison_report.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

// The report of the last comparison, under the run button: a summary card ("对比完成", the two
// labels, the four counts) and one collapsible card per table with its counts, collapsed at
// first. A section's tiles are made when it is first opened, as rows of a list view; a tap on
// a tile opens the entry's EntryDetailDialog. Without a report the view is empty and hidden.
class CompareReportView : public QWidget {
    Q_OBJECT
public:
    explicit CompareReportView(QWidget *parent = nullptr);

    void setReport(const std::optional<Json> &report);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildSummary(QWidget *parent);
    QWidget *_buildTableCard(QWidget *parent, const ReportTable &table);
    void _buildSectionContent(QWidget *content, const ReportTable &table);
    void _showEntryDetailDialog(const ReportEntry &entry);

    QVBoxLayout *_column;
    ComparisonReport _report;
};
