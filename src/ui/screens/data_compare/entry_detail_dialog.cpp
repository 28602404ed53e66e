/*
 * Shows one report entry in an overlay: a coloured header that stays put above a scrolling body.
 * The constructor stores the entry first, because both builders read it, then picks the body by
 * type: a modified entry gets its changes and a two-sided comparison, anything else the table of
 * one record. The builders append to the body's layout and turn raw values into text with
 * formatCellValue. The header and body widgets are kept so that contentHeightFor can measure them
 * afterwards.
 */
#include "screens/data_compare/entry_detail_dialog.h"

#include "books/field_translator.h"
#include "screens/audit_log/log_detail_tables.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/plain_tool_tip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using ComparisonReportText::formatCellValue;

namespace {
// Shared by both tables of a modified entry, so a changed field looks the same in each.
const QColor kChangedRow(0xE3, 0xF2, 0xFD);
const QColor kChangedLabel(0x15, 0x65, 0xC0);
const QColor kBefore(0xD3, 0x2F, 0x2F);
const QColor kAfter(0x38, 0x8E, 0x3C);
const QColor kGreyLabel(0x75, 0x75, 0x75);
const QColor kValue(0x42, 0x42, 0x42);

// A table row: the field's label in bold, then the values, each in its colour.
DetailTableModel::Row row(const QStringList &cells, const QList<QColor> &colours, const QColor &background = QColor()) {
    // One flag per cell, with the first set for the label. `cells` must not be empty, since
    // bold[0] needs an element to write to.
    QList<bool> bold(cells.size(), false);
    bold[0] = true;
    return DetailTableModel::Row{cells, background, colours, bold};
}

// The format is set before the text, so a heading is shown literally and never examined for
// markup.
QLabel *heading(const QString &text, QWidget *parent, const char *name) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    return label;
}

// One line of text, cut with an ellipsis to the width it is given.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(QString text, QWidget *parent) : QLabel(parent), _full(std::move(text)) {
        setTextFormat(Qt::PlainText);
        // With the horizontal hint ignored, a long text can't force the dialog wider, and
        // replacing the text on a resize doesn't ask for another width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The tooltip carries the whole text, which stays readable when the label shows a
        // shortened one.
        setToolTip(plainToolTip(_full));
        setText(_full);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        // Cuts from _full and not from the text on show, so characters lost at a narrow width come
        // back when the label widens.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};

// The keys of `object` in their order.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys << JsonUtils::toQString(key);
    return keys;
}

// A missing key yields a default-constructed Json, which lets a field found in one record alone
// still fill a row with a cell for each side.
Json valueOf(const Json &object, const QString &key) {
    const auto it = object.find(JsonUtils::toStd(key));
    return it == object.end() ? Json() : *it;
}
} // namespace

EntryDetailDialog::EntryDetailDialog(QWidget *context, ReportEntry entry, QString leftLabel, QString rightLabel)
    : OverlayDialog(context, true), _entry(std::move(entry)), _leftLabel(std::move(leftLabel)), _rightLabel(std::move(rightLabel)) {
    setObjectName(QStringLiteral("entryDetailDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    // Added to the outer column and not to the scroll area, so the type and key stay in view while
    // the body scrolls.
    _header = _buildHeader();
    column->addWidget(_header);

    auto *scroll = new EdgeScrollArea(this);
    scroll->setObjectName(QStringLiteral("entryBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    // Kept as a member because contentHeightFor measures the body itself; the scroll area's own
    // hint would not give the full content height.
    _body = body;
    body->setStyleSheet(QStringLiteral("background: white;"));
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(16, 12, 16, 4);
    content->setSpacing(8);
    if (_entry.type == QLatin1String("modified"))
        _buildModifiedContent(content);
    else
        _buildSingleContent(content);
    // Takes up spare height at the bottom, so short content stays at the top and isn't spread out.
    content->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

QColor EntryDetailDialog::typeColour(const QString &type) {
    if (type == QLatin1String("added"))
        return QColor(0xFF, 0x98, 0x00);
    if (type == QLatin1String("removed"))
        return QColor(0xF4, 0x43, 0x36);
    if (type == QLatin1String("modified"))
        return QColor(0x21, 0x96, 0xF3);
    return QColor(0x9E, 0x9E, 0x9E);
}

// Fractions are truncated to whole pixels: a 1280 by 800 window allows 1152 by 640.
QSize EntryDetailDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(int(windowSize.width() * 0.9), int(windowSize.height() * 0.8));
}

int EntryDetailDialog::contentHeightFor(int width) const {
    // As tall as the header and the whole body, within the limit; the body scrolls beyond it.
    _body->layout()->activate();
    // The layout is activated first so that its figures are current. The column has no side
    // margins, so the body is measured at the full width.
    const int body = _body->layout()->hasHeightForWidth() ? _body->layout()->totalHeightForWidth(width)
                                                          : _body->sizeHint().height();
    // The 28 covers the column's bottom margin of 12 and leaves 16 to spare.
    return _header->sizeHint().height() + body + 28;
}

QWidget *EntryDetailDialog::_buildHeader() {
    const QColor colour = typeColour(_entry.type);
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("entryHeader"));
    QColor tint = colour;
    // alpha() below returns this tenth on the 0 to 255 scale, which is the form the style sheet
    // receives.
    tint.setAlphaF(0.1);
    // The selector names the frame, so the tint and the rounded corners don't spread to the badge,
    // the key or the close button.
    header->setStyleSheet(QStringLiteral("#entryHeader { background: rgba(%1, %2, %3, %4); border-top-left-radius: 16px; "
                                         "border-top-right-radius: 16px; }")
                              .arg(tint.red())
                              .arg(tint.green())
                              .arg(tint.blue())
                              .arg(tint.alpha()));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(10);
    auto *badge = new QLabel(header);
    badge->setObjectName(QStringLiteral("typeBadge"));
    badge->setTextFormat(Qt::PlainText);
    badge->setText(ComparisonReportText::entryTypeText(_entry.type));
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 11px; font-weight: bold; "
                                        "border-radius: 4px; padding: 2px 8px;")
                             .arg(colour.name()));
    row->addWidget(badge);
    auto *key = new ElidedLabel(_entry.key, header);
    key->setObjectName(QStringLiteral("entryKey"));
    key->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    // The stretch gives the key the width left by the badge and the close button; its own size
    // hint counts for nothing.
    row->addWidget(key, 1);
    row->addWidget(makeCloseButton(header));
    return header;
}

void EntryDetailDialog::_buildSingleContent(QVBoxLayout *column) {
    // A removed record exists on the left side. Every other type reads the right side, so an entry
    // of an unknown type with data on the left alone ends up in the empty case below.
    const Json &record = _entry.type == QLatin1String("removed") ? _entry.left : _entry.right;
    // The layout was installed on the body widget, so this is the parent the new widgets need.
    QWidget *body = column->parentWidget();
    if (record.empty()) {
        auto *none = new QLabel(QStringLiteral("无数据"), body);
        none->setObjectName(QStringLiteral("noData"));
        none->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        // Returns before the heading, so an empty record shows the notice alone.
        return;
    }
    column->addWidget(heading(QStringLiteral("数据详情"), body, "recordHeading"));
    QList<DetailTableModel::Row> rows;
    // Rows follow the iteration order of the record; the label is translated while the value is
    // formatted from the raw Json.
    for (const auto &[key, value] : record.items())
        rows << row({FieldTranslator::translate(JsonUtils::toQString(key)), formatCellValue(value)}, {kGreyLabel, kValue});
    auto *table = new FittedTableView(new DetailTableModel({}, rows, nullptr), {2, 3}, body);
    table->setObjectName(QStringLiteral("recordTable"));
    column->addWidget(table);
}

void EntryDetailDialog::_buildModifiedContent(QVBoxLayout *column) {
    QWidget *body = column->parentWidget();
    // Builds the union of both key lists without duplicates: the left record's order first, then
    // keys found on the right alone. Left keys a, b and right keys b, c give a, b, c.
    QStringList fields = keysOf(_entry.left);
    for (const QString &key : keysOf(_entry.right))
        if (!fields.contains(key))
            fields << key;
    // Marks come from the report's list of changes, not from comparing the two records here, so
    // both tables agree on what changed. The set spares a search of that list for each row.
    QSet<QString> changed;
    for (const ReportFieldChange &c : _entry.fieldChanges)
        changed.insert(c.field);

    // Without listed changes this section is left out, heading included, and the full comparison
    // still follows.
    if (!_entry.fieldChanges.isEmpty()) {
        column->addWidget(heading(QStringLiteral("变更详情"), body, "changesHeading"));
        QList<DetailTableModel::Row> rows;
        for (const ReportFieldChange &c : _entry.fieldChanges)
            rows << row({FieldTranslator::translate(c.field), formatCellValue(c.left), formatCellValue(c.right)},
                        {kValue, kBefore, kAfter}, kChangedRow);
        auto *table = new FittedTableView(
            new DetailTableModel({QStringLiteral("字段"), QStringLiteral("修改前"), QStringLiteral("修改后")}, rows, nullptr),
            {2, 3, 3}, body);
        table->setObjectName(QStringLiteral("changesTable"));
        column->addWidget(table);
        column->addSpacing(8);
    }

    column->addWidget(heading(QStringLiteral("完整数据对比"), body, "fullHeading"));
    QList<DetailTableModel::Row> rows;
    for (const QString &field : fields) {
        const bool marked = changed.contains(field);
        // A field absent from one side is formatted from the empty value that valueOf returns.
        const QStringList cells = {FieldTranslator::translate(field), formatCellValue(valueOf(_entry.left, field)),
                                   formatCellValue(valueOf(_entry.right, field))};
        // The number of colours matches the three cells in either case; a marked row differs in
        // its label, value colours and background.
        rows << (marked ? row(cells, {kChangedLabel, kBefore, kAfter}, kChangedRow) : row(cells, {kGreyLabel, kValue, kValue}));
    }
    // The value columns carry the side labels given by the caller, whereas the table of changes
    // has fixed before and after headings.
    auto *table = new FittedTableView(new DetailTableModel({QStringLiteral("字段"), _leftLabel, _rightLabel}, rows, nullptr),
                                      {2, 3, 3}, body);
    table->setObjectName(QStringLiteral("fullTable"));
    column->addWidget(table);
}
