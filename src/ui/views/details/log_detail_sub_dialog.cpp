/*
 * Turns one audit-log entry into a dialog of three stacked parts: a title row, a scrolling body
 * and a row with the close button. The constructor builds everything and nothing is refreshed
 * later, so the entry is read only while the dialog is constructed. The body is a single vertical
 * layout that the build functions append to, which makes their call order the order on screen. The
 * title, body and button row are kept as members because contentHeightFor measures them again for
 * a given width.
 */
#include "views/details/log_detail_sub_dialog.h"

#include "audit/audit_detail_text.h"
#include "books/field_translator.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/details/detail_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace DetailParts;
namespace Text = AuditDetailText;

namespace {

// The spacer has no parent until a layout takes it over, so each one must be added to a layout or
// it leaks. The body's column has spacing 0, so these spacers make the distances between its
// parts.
QWidget *gap(int height) {
    auto *spacer = new QWidget;
    spacer->setFixedHeight(height);
    return spacer;
}

} // namespace

LogDetailSubDialog::LogDetailSubDialog(const AuditLog &log, QWidget *context, Options options)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("logDetailSubDialog"));
    const OperationLook look = operationLook(log.operation_type);
    const QString title = look.word + QStringLiteral("操作详情");
    setWindowTitle(title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(14);

    // The title row is a widget of its own, not a bare layout, so that contentHeightFor can ask
    // for its size hint.
    _title = new QWidget(this);
    auto *titleRow = new QHBoxLayout(_title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(iconLabel(_title, MaterialIcons::icon(look.icon, look.colour.primary(), 24), 24));
    auto *heading = textLabel(_title, title, ComponentStyles::brand().text, 18, 700, "dialogTitle");
    titleRow->addWidget(heading, 1);
    layout->addWidget(_title);

    _scroll = scrollArea(this, "contentScroll");
    // contentHeightFor caps the body with this same constant. The two must stay equal, or the
    // dialog would ask for more or less height than the scroll area can take.
    _scroll->setMaximumHeight(maxContentHeight);
    _body = new QWidget(_scroll);
    _body->setObjectName(QStringLiteral("contentBody"));
    ComponentStyles::setRole(_body, "whiteSurface");
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(0);

    _buildInfoRow(column, "operatorRow", QStringLiteral("操作人"), log.username);
    _buildInfoRow(column, "timeRow", QStringLiteral("操作时间"), log.operation_time);
    // The address row depends only on the value being present, so an empty string still gives a
    // row. The note below must also be non-empty.
    if (log.ip_address)
        _buildInfoRow(column, "ipRow", QStringLiteral("IP地址"), *log.ip_address);
    if (log.note && !log.note->isEmpty())
        _buildInfoRow(column, "noteRow", QStringLiteral("备注"), *log.note);
    column->addWidget(gap(16));
    _buildContent(column, log, options);
    // The cascade is looked for in the old data whatever the operation type, so it can follow any
    // of the content sections, or stand without one.
    const Json cascade = Text::cascadeInfoOf(log.old_data);
    if (!cascade.is_null())
        _buildCascadeInfo(column, cascade);
    // The stretch takes up spare height, so the rows stay together at the top when the body is
    // shorter than its viewport.
    column->addStretch(1);
    _scroll->setWidget(_body);
    layout->addWidget(_scroll, 1);

    _actions = new QWidget(this);
    auto *actions = new QHBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    actions->addWidget(closeTextButton(this, _actions));
    layout->addWidget(_actions);
}

LogDetailSubDialog *LogDetailSubDialog::open(const AuditLog &log, QWidget *context, Options options) {
    auto *dialog = new LogDetailSubDialog(log, context, std::move(options));
    // The deletion is deferred because finished is emitted from the dialog's own closing code,
    // which must return first. The pointer given to the caller is therefore valid only until the
    // dialog has closed.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}

// The width is 90% of the window up to 520, the height the window less 48 but at least 240. A
// window of 500 × 600 gives 450 × 552; one of 1000 × 250 gives 520 × 240.
QSize LogDetailSubDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(520, int(windowSize.width() * 0.9)), qMax(240, windowSize.height() - 48));
}

int LogDetailSubDialog::contentHeightFor(int width) const {
    // The whole body up to the content's own limit, not the visible part of its scroll area.
    const QMargins margins = layout()->contentsMargins();
    // A dialog 520 wide leaves 472 for the body after the side margins of 24 each.
    const int inner = width - margins.left() - margins.right();
    const QLayout *column = _body->layout();
    // Wrapped labels grow taller as the width shrinks, so the plain size hint is used only when no
    // item's height depends on the width.
    const int body = column->hasHeightForWidth() ? column->totalHeightForWidth(inner) : column->totalSizeHint().height();
    // Three parts have two spacings between them. A body of 300 counts as 302, while one of 900
    // counts as 400 and scrolls.
    return margins.top() + _title->sizeHint().height() + qMin(maxContentHeight, body + 2) + _actions->sizeHint().height() +
           margins.bottom() + 2 * layout()->spacing();
}

void LogDetailSubDialog::_buildInfoRow(QVBoxLayout *column, const char *name, const QString &label, const QString &value) {
    column->addWidget(infoRow(_body, name, label, value, 70));
}

// At most one section is added. An update without changes, a creation without new data or a
// deletion without old data adds none, while an overwrite needs no data at all.
void LogDetailSubDialog::_buildContent(QVBoxLayout *column, const AuditLog &log, const Options &options) {
    const auto heading = [&](const QString &text) {
        column->addWidget(textLabel(_body, text, ComponentStyles::brand().text, 14, 700, "contentHeading"));
        column->addWidget(gap(8));
    };
    const auto statement = [&](const MaterialSwatch &colour, const QString &text) {
        auto *frame = box(_body, "contentBox", colour.shade(50), QColor(), 8);
        auto *inside = new QVBoxLayout(frame);
        inside->setContentsMargins(8, 8, 8, 8);
        auto *label = textLabel(frame, text, colour.shade(700), 13, -1, "contentText");
        label->setWordWrap(true);
        inside->addWidget(label);
        column->addWidget(frame);
    };
    // The changes must be a non-empty object, because _buildChangesRows walks them as pairs of
    // field name and change. Anything else would give a heading without rows.
    const bool hasChanges = log.changes && log.changes->is_object() && !log.changes->empty();
    if (log.operation_type == OperationType::update && hasChanges) {
        heading(QStringLiteral("变更内容"));
        _buildChangesRows(column, *log.changes);
    } else if (log.operation_type == OperationType::create && log.new_data) {
        heading(QStringLiteral("创建数据"));
        statement(MaterialColors::green, options.createdText);
    } else if (log.operation_type == OperationType::delete_ && log.old_data) {
        heading(QStringLiteral("删除数据"));
        statement(MaterialColors::red, options.deletedText);
    } else if (log.operation_type == OperationType::cover) {
        heading(QStringLiteral("覆盖操作"));
        statement(MaterialColors::purple, QStringLiteral("通过备份恢复或数据导入操作覆盖"));
    }
}

void LogDetailSubDialog::_buildChangesRows(QVBoxLayout *column, const Json &changes) {
    for (const auto &[field, change] : changes.items()) {
        auto *frame = box(_body, "changeBox", MaterialColors::blue.shade(50), QColor(), 8);
        auto *inside = new QVBoxLayout(frame);
        inside->setContentsMargins(8, 8, 8, 8);
        inside->setSpacing(4);
        auto *label = textLabel(frame, FieldTranslator::getChineseName(JsonUtils::toQString(field)),
                                MaterialColors::blue.shade(800), 13, 500, "changeField");
        inside->addWidget(label);
        const auto [before, after] = Text::changeSides(change);
        auto *values = new QHBoxLayout;
        values->setSpacing(8);
        // The old value is struck through in both the font and the style sheet. setStyleSheet
        // replaces the whole sheet, so the existing text is read back and extended; setting the
        // new rule alone would drop the styling already there.
        auto *oldText = textLabel(frame, before, MaterialColors::red.shade(700), 12, -1, "changeOld");
        QFont struck = oldText->font();
        struck.setStrikeOut(true);
        oldText->setFont(struck);
        oldText->setStyleSheet(oldText->styleSheet() + QStringLiteral(" text-decoration: line-through;"));
        oldText->setWordWrap(true);
        // The old and new value have the same stretch and share the width evenly, with the arrow
        // between them. Long values wrap within their half.
        values->addWidget(oldText, 1);
        values->addWidget(iconLabel(frame, MaterialIcons::icon("chevron_right", MaterialColors::grey.primary(), 14), 14));
        auto *newText = textLabel(frame, after, MaterialColors::green.shade(700), 12, -1, "changeNew");
        newText->setWordWrap(true);
        values->addWidget(newText, 1);
        inside->addLayout(values);
        column->addWidget(frame);
        column->addWidget(gap(8));
    }
}

void LogDetailSubDialog::_buildCascadeInfo(QVBoxLayout *column, const Json &cascadeInfo) {
    const QString kind = Text::cascadeKind(cascadeInfo);
    const CascadeFrame frame = cascadeFrame(_body, kind, Text::cascadeTitle(kind), ComponentStyles::brand().text, 16, 14,
                                            CascadeIcons::outlined);
    // The column adds no spacing of its own, so this top margin is what separates the cascade from
    // the content above.
    frame.section->layout()->setContentsMargins(0, 16, 0, 0);
    // Passing the box to the layout's constructor installs the layout on it. A widget holds one
    // layout, so the box must not have one yet.
    _buildCascadeContent(new QVBoxLayout(frame.box), cascadeInfo, frame.box);
    column->addWidget(frame.section);
}

// Expects `lines` to be the layout installed on `box`, since the labels are created as children of
// `box` and then placed by `lines`.
void LogDetailSubDialog::_buildCascadeContent(QVBoxLayout *lines, const Json &cascadeInfo, QWidget *box) {
    lines->setContentsMargins(8, 8, 8, 8);
    lines->setSpacing(4);
    for (const Text::CascadeLine &line : Text::cascadeLines(cascadeInfo)) {
        auto *label = textLabel(box, line.text, line.muted ? MaterialColors::grey.shade(600) : nearBlack(), 12, -1,
                                "cascadeLine");
        label->setWordWrap(true);
        lines->addWidget(label);
    }
}
