/*
 * Turns the cascade record of an audit entry into a section widget in two steps: first into a list
 * of Line values, then into Qt widgets. buildSection works out the record's kind, passes it to the
 * title, the frame and content, and hands the resulting lines to a CascadeLinesView, which picks a
 * widget by each line's style. The two halves are tied together by the count line: affectedItem
 * composes its text, and the view takes that text apart again by length.
 */
#include "screens/audit_log/cascade_info_view.h"

#include "audit/audit_detail_text.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/details/detail_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace CascadeInfo {

namespace {

namespace Text = AuditDetailText;
using JsonUtils::textForm;

// These helpers leave the mark at none and the count empty; the view reads those two fields for
// Style::count alone.
Line lead(const QString &text) { return {Style::lead, Mark::none, text, MaterialColors::grey.shade(800), {}}; }
Line plain(const QString &text) { return {Style::plain, Mark::none, text, MaterialColors::grey.shade(600), {}}; }
Line total(const QString &text, const QColor &colour) { return {Style::total, Mark::none, text, colour, {}}; }
Line divider() { return {Style::divider, Mark::none, {}, MaterialColors::grey.shade(300), {}}; }

// "供应商从「a」改为「b」", each name in its text form ("null" when missing).
QString supplierChange(const Json &info) {
    return QStringLiteral("供应商从「") + textForm(Text::cascadeOldSupplier(info)) + QStringLiteral("」改为「") +
           textForm(Text::cascadeNewSupplier(info)) + QStringLiteral("」");
}

// A null note adds no line. The note is appended at the current end of the list, so callers add it
// after everything else.
void addNote(QList<Line> &lines, const Json &info) {
    const Json note = Text::cascadeValue(info, {"note"});
    if (!note.is_null())
        lines.append({Style::note, Mark::none, textForm(note), MaterialColors::grey.shade(500), {}});
}

// A count line for each count above zero.
void addCounts(QList<Line> &lines, std::initializer_list<std::pair<QString, Json>> counts, bool isDelete = false) {
    // Order is kept and zeros are dropped: 采购记录 2, 销售记录 0 and 退货记录 1 give two lines, purchases
    // first.
    for (const auto &[label, count] : counts)
        if (Text::cascadeCountAboveZero(count))
            lines.append(affectedItem(label, count, isDelete));
}

// The verb 更新 with the count 3 gives "共更新 3 条记录". The count is the total stored in the record, not
// a sum of the lines above it.
QString totalText(const QString &verb, const Json &count) {
    return QStringLiteral("共") + verb + QLatin1Char(' ') + textForm(count) + QStringLiteral(" 条记录");
}

} // namespace

QString title(const QString &kind) {
    // Built on the first call and kept. The keys are the strings that content compares with, so a
    // new kind needs an entry here and a branch there; with neither it gets the general title and
    // a plain listing of its fields.
    static const QHash<QString, QString> titles = {
        {QStringLiteral("product_name_sync"), QStringLiteral("产品名称同步更新")},
        {QStringLiteral("product_supplier_sync"), QStringLiteral("供应商同步更新")},
        {QStringLiteral("product_supplier_no_sync"), QStringLiteral("供应商变更 - 未同步")},
        {QStringLiteral("product_cascade_delete"), QStringLiteral("产品级联删除")},
        {QStringLiteral("customer_delete_update_relations"), QStringLiteral("客户删除 - 关联记录更新")},
        {QStringLiteral("supplier_delete_update_relations"), QStringLiteral("供应商删除 - 关联记录更新")},
        {QStringLiteral("employee_delete_update_relations"), QStringLiteral("员工删除 - 关联记录更新")},
    };
    return titles.value(kind, QStringLiteral("级联操作信息"));
}

// The number is stored twice, inside the text and alone in the count field. The view cuts it off
// the text by its length, so the text must end with exactly this number and the two characters of
// " 条". Zero is not filtered here; addCounts does that for its callers.
Line affectedItem(const QString &label, const Json &count, bool isDelete) {
    const QString number = textForm(count);
    return {Style::count, isDelete ? Mark::remove : Mark::update, label + QStringLiteral("：") + number + QStringLiteral(" 条"),
            isDelete ? MaterialColors::red.primary() : MaterialColors::blue.primary(), number};
}

// The count line stands here even for zero, since it does not go through addCounts. The divider
// before the block is added by content.
QList<Line> supplierSyncInfo(const Json &sync) {
    return {lead(QStringLiteral("同时同步了供应商信息：")), plain(supplierChange(sync)),
            affectedItem(QStringLiteral("同步更新的采购记录"), Text::cascadeCount(sync, {"updated_purchases"}))};
}

QList<Line> supplierNoSyncInfo(const Json &noSync) {
    QList<Line> lines = {lead(QStringLiteral("供应商变更但未同步采购记录：")), plain(supplierChange(noSync))};
    const Json skipped = Text::cascadeCount(noSync, {"skipped_purchases"});
    // A skipped count of zero gives no line in this nested block, whereas the
    // product_supplier_no_sync branch of content puts a sentence in its place.
    if (Text::cascadeCountAboveZero(skipped))
        lines.append(plain(QStringLiteral("有 ") + textForm(skipped) + QStringLiteral(" 条采购记录未同步（用户选择不修改）")));
    addNote(lines, noSync);
    return lines;
}

// One branch runs, chosen by comparing the whole kind string. The order of the appends is the
// order on screen, since the view draws the list as it comes.
QList<Line> content(const Json &info, const QString &kind) {
    QList<Line> lines;
    // Used for the total lines alone; the other lines get their colours from the helpers.
    const QColor dark = DetailParts::cascadeLook(kind).dark;
    const auto count = [&](const char *key) { return Text::cascadeCount(info, {key}); };
    if (kind == QStringLiteral("product_name_sync")) {
        lines.append(lead(QStringLiteral("产品名称从「") + textForm(Text::cascadeValue(info, {"old_product_name"})) +
                          QStringLiteral("」改为「") + textForm(Text::cascadeValue(info, {"new_product_name"})) +
                          QStringLiteral("」")));
        lines.append(plain(QStringLiteral("同步更新了以下关联记录：")));
        addCounts(lines, {{QStringLiteral("采购记录"), count("affected_purchases")},
                          {QStringLiteral("销售记录"), count("affected_sales")},
                          {QStringLiteral("退货记录"), count("affected_returns")}});
        lines.append(total(totalText(QStringLiteral("更新"), count("total_affected")), dark));
        // The nested blocks are independent of each other, and each brings its own divider. With 2
        // purchases, 0 sales, 1 return and a supplier_sync block, the list has lead, plain, two
        // counts and total, then a divider and three lines: nine in all.
        if (const Json sync = Text::cascadeNested(info, "supplier_sync"); !sync.is_null())
            lines << divider() << supplierSyncInfo(sync);
        if (const Json noSync = Text::cascadeNested(info, "supplier_no_sync"); !noSync.is_null())
            lines << divider() << supplierNoSyncInfo(noSync);
    } else if (kind == QStringLiteral("product_supplier_sync")) {
        lines << lead(supplierChange(info)) << affectedItem(QStringLiteral("同步更新的采购记录"), count("updated_purchases"));
    } else if (kind == QStringLiteral("product_supplier_no_sync")) {
        lines.append(lead(supplierChange(info)));
        const Json skipped = count("skipped_purchases");
        // Both outcomes give one line, so a count of zero is put into words instead of being left
        // out.
        lines.append(plain(Text::cascadeCountAboveZero(skipped)
                               ? QStringLiteral("有 ") + textForm(skipped) + QStringLiteral(" 条采购记录关联到原供应商，用户选择不同步")
                               : QStringLiteral("无关联的采购记录需要同步")));
        addNote(lines, info);
    } else if (kind == QStringLiteral("product_cascade_delete")) {
        lines.append(lead(QStringLiteral("删除产品的同时级联删除了以下记录：")));
        // The trailing true turns these into delete lines, with a red remove mark in place of the
        // blue update mark.
        addCounts(lines, {{QStringLiteral("采购记录"), count("deleted_purchases")},
                          {QStringLiteral("销售记录"), count("deleted_sales")},
                          {QStringLiteral("退货记录"), count("deleted_returns")}},
                  true);
        lines.append(total(totalText(QStringLiteral("删除"), count("total_deleted")), dark));
    } else if (kind == QStringLiteral("customer_delete_update_relations")) {
        lines.append(lead(QStringLiteral("删除客户后，以下关联记录的客户ID已设为0（未知客户）：")));
        addCounts(lines, {{QStringLiteral("销售记录"), count("affected_sales")},
                          {QStringLiteral("退货记录"), count("affected_returns")},
                          {QStringLiteral("进账记录"), count("affected_income")}});
        lines.append(total(totalText(QStringLiteral("更新"), count("total_affected")), dark));
        addNote(lines, info);
    } else if (kind == QStringLiteral("supplier_delete_update_relations")) {
        lines.append(lead(QStringLiteral("删除供应商后，以下关联记录已更新：")));
        // The new value stands in each label because it differs: purchases and remittances go to
        // an unknown supplier, products to an unassigned one.
        addCounts(lines, {{QStringLiteral("采购记录（设为未知供应商）"), count("affected_purchases")},
                          {QStringLiteral("产品记录（设为未分配供应商）"), count("affected_products")},
                          {QStringLiteral("汇款记录（设为未知供应商）"), Text::cascadeRemittances(info)}});
        lines.append(total(totalText(QStringLiteral("更新"), count("total_affected")), dark));
        addNote(lines, info);
    } else if (kind == QStringLiteral("employee_delete_update_relations")) {
        lines.append(lead(QStringLiteral("删除员工后，以下关联记录的员工ID已设为0（未知员工）：")));
        addCounts(lines, {{QStringLiteral("进账记录"), count("affected_income")},
                          {QStringLiteral("汇款记录"), Text::cascadeRemittances(info)}});
        lines.append(total(totalText(QStringLiteral("更新"), count("total_affected")), dark));
        addNote(lines, info);
    } else if (info.is_object()) {
        // A kind without a branch of its own shows its fields as "key: value", one line each,
        // without the operation field. A record that is not an object gets no lines at all.
        for (const auto &[key, value] : info.items())
            if (key != "operation")
                lines.append({Style::plain, Mark::none, JsonUtils::toQString(key) + QStringLiteral(": ") + textForm(value),
                              DetailParts::nearBlack(), {}});
    }
    return lines;
}

QWidget *buildSection(const Json &cascadeInfo, QWidget *parent) {
    // The type is tested first, so null, text or an array also ends here. The caller must check
    // for nullptr before adding the section to a layout.
    if (!cascadeInfo.is_object() || cascadeInfo.empty())
        return nullptr;
    const QString kind = Text::cascadeKind(cascadeInfo);
    const DetailParts::CascadeFrame frame =
        DetailParts::cascadeFrame(parent, kind, title(kind), MaterialColors::grey.shade(800), 20, 15);
    // The bottom margin keeps the section apart from whatever the caller places below it, so the
    // caller needs no gap of its own.
    frame.section->layout()->setContentsMargins(0, 0, 0, 16);
    auto *inside = new QVBoxLayout(frame.box);
    inside->setContentsMargins(12, 12, 12, 12);
    inside->addWidget(new CascadeLinesView(content(cascadeInfo, kind), frame.box));
    return frame.section;
}

} // namespace CascadeInfo

// Builds the widgets once and keeps no copy of the lines, so changed content needs a new view.
CascadeLinesView::CascadeLinesView(const QList<CascadeInfo::Line> &lines, QWidget *parent) : QWidget(parent) {
    using namespace CascadeInfo;
    using namespace DetailParts;
    setObjectName(QStringLiteral("cascadeLines"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const Line &line : lines) {
        switch (line.style) {
        case Style::divider: {
            QFrame *rule = DetailParts::divider(this);
            rule->setStyleSheet(QStringLiteral("QFrame#divider { background-color: %1; border: none; }").arg(cssColour(line.colour)));
            // Comes on top of the column's spacing of 6, so 12 pixels separate the rule from its
            // neighbours.
            column->addSpacing(6);
            column->addWidget(rule);
            column->addSpacing(6);
            break;
        }
        case Style::count: {
            auto *row = new QWidget(this);
            row->setObjectName(QStringLiteral("cascadeCount"));
            auto *cells = new QHBoxLayout(row);
            cells->setContentsMargins(0, 0, 0, 0);
            cells->setSpacing(6);
            // Anything but Mark::remove gets the edit icon, so a count line needs no third case.
            const QIcon mark = line.mark == Mark::remove ? MaterialIcons::icon("delete_outline", line.colour, 16)
                                                         : MaterialIcons::icon("edit", line.colour, 16);
            cells->addWidget(iconLabel(row, mark, 16));
            // Takes the number and the two characters of " 条" off the end, leaving the label with
            // its colon. "采购记录：2 条" has 8 characters; 8 - 1 - 2 = 5 keeps "采购记录：", and the number
            // follows in its own colour and weight.
            const QString label = line.text.left(line.text.size() - line.count.size() - 2);
            cells->addWidget(textLabel(row, label, MaterialColors::grey.shade(600), 13, -1, "countLabel"));
            cells->addWidget(textLabel(row, line.count + QStringLiteral(" 条"), line.colour, 13, 700, "countValue"));
            // Takes up the spare width, so that icon, label and number stay together at the left.
            cells->addStretch(1);
            column->addWidget(row);
            break;
        }
        // Lead, plain, total and note lines differ only in size, weight and slant, so they share
        // one branch.
        default: {
            const int size = line.style == Style::note ? 12 : 13;
            const int weight = line.style == Style::lead ? 500 : line.style == Style::total ? 700 : -1;
            QLabel *label = textLabel(this, line.text, line.colour, size, weight, "cascadeLine");
            // setStyleSheet replaces the whole sheet, so the label's present one has to be put in
            // front of the addition.
            if (line.style == Style::note)
                label->setStyleSheet(label->styleSheet() + QStringLiteral(" font-style: italic;"));
            label->setWordWrap(true);
            column->addWidget(label);
        }
        }
    }
}
