#pragma once

#include "compare/comparison_report.h"
#include "widgets/dialogs/overlay_dialog.h"

class QLabel;
class QVBoxLayout;

// One difference of a comparison report in full. An added or removed record (or one of any
// other type) as its field table, "无数据" when the record is empty; a modified record as its
// changes ("变更详情": field, before, after) and both records side by side ("完整数据对比",
// the changed rows marked). Field names go through FieldTranslator. Closed by its cross, a
// press outside or Escape; it has no other action.
class EntryDetailDialog : public OverlayDialog {
    Q_OBJECT
public:
    EntryDetailDialog(QWidget *context, ReportEntry entry, QString leftLabel, QString rightLabel);

    // The badge colour: orange (added), red (removed), blue (modified), grey (any other).
    static QColor typeColour(const QString &type);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    QWidget *_buildHeader();
    void _buildSingleContent(QVBoxLayout *column);
    void _buildModifiedContent(QVBoxLayout *column);

    const ReportEntry _entry;
    const QString _leftLabel;
    const QString _rightLabel;
    QWidget *_header = nullptr;
    QWidget *_body = nullptr;
};
