/*
 * Lays out one audit entry as a fixed header above a scrolling body. The constructor does all the
 * building from the dialog's own copy of the entry: the _build methods append to _column from top
 * to bottom, so their call order is the order on screen, and _body and _column must exist before
 * the first of them. The operation type decides which tables appear, and blocks without data leave
 * no title behind. For its size the dialog supplies a maximum and a content height, for which it
 * first refits its tables to the offered width.
 */
#include "screens/audit_log/log_detail_dialog.h"

#include "audit/audit_detail_text.h"
#include "audit/audit_log_values.h"
#include "screens/audit_log/cascade_info_view.h"
#include "screens/audit_log/log_detail_tables.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "views/details/detail_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DetailParts;
namespace Values = AuditLogValues;

namespace {

// Passed with every information row, so that their labels share one width.
constexpr int labelWidth = 80;

// The column's own spacing is 0, so each vertical distance is an explicit widget like this or a
// margin inside a block.
QWidget *gap(QWidget *parent, int height) {
    auto *spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

} // namespace

// _log is initialised before the body runs, and everything below reads that copy instead of the
// parameter, so the caller's entry need not outlive the call.
LogDetailDialog::LogDetailDialog(const AuditLog &log, QWidget *context) : OverlayDialog(context, true), _log(log) {
    setObjectName(QStringLiteral("logDetailDialog"));
    const OperationLook look = operationLook(_log.operation_type);
    setWindowTitle(look.word + QStringLiteral(" ") + _log.entity_type.displayName());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = _buildHeader();
    layout->addWidget(_header);

    _scroll = scrollArea(this, "contentScroll");
    _body = new QWidget(_scroll);
    _body->setObjectName(QStringLiteral("contentBody"));
    ComponentStyles::setRole(_body, "whiteSurface");
    _column = new QVBoxLayout(_body);
    _column->setContentsMargins(20, 16, 20, 16);
    _column->setSpacing(0);

    _buildInfoRow("timeRow", QStringLiteral("操作时间"), _log.formattedTime());
    _buildInfoRow("operatorRow", QStringLiteral("操作人"), _log.username);
    _buildInfoRow("entityNameRow", QStringLiteral("实体名称"), Values::formatEntityName(_log.entity_name));
    // Tests whether there is an id, not its value, so an id of 0 still gets a row. The IP address
    // and device are treated alike, even when their text is empty; an empty note is skipped.
    if (_log.entity_id)
        _buildInfoRow("entityIdRow", QStringLiteral("实体ID"), QString::number(*_log.entity_id));
    if (_log.ip_address)
        _buildInfoRow("ipRow", QStringLiteral("IP地址"), *_log.ip_address);
    if (_log.device_info)
        _buildInfoRow("deviceRow", QStringLiteral("设备信息"), *_log.device_info);
    if (_log.note && !_log.note->isEmpty())
        _buildInfoRow("noteRow", QStringLiteral("备注"), *_log.note);
    _column->addWidget(gap(_body, 12));
    _column->addWidget(divider(_body));
    _column->addWidget(gap(_body, 12));

    // The section is null when the entry has no cascade record to show, and then nothing is added,
    // not even a gap.
    if (QWidget *cascade = CascadeInfo::buildSection(AuditDetailText::cascadeInfoOf(_log.old_data), _body))
        _column->addWidget(cascade);
    const OperationType type = _log.operation_type;
    // An update can show three tables: changes, old data and new data. A create shows only the new
    // data and a delete only the old; another type may show both old and new.
    if (type == OperationType::update)
        _buildChangesTable();
    if (type != OperationType::create)
        _buildDataTable(_log.old_data, Values::oldDataTitle(_log), "oldDataTable");
    if (type != OperationType::delete_)
        _buildDataTable(_log.new_data, Values::newDataTitle(_log), "newDataTable");
    // Takes the height left over when the body is shorter than the scroll area, so the rows stay
    // at the top instead of spreading out.
    _column->addStretch(1);
    // The body is handed over once its layout is filled; from then on the scroll area owns it.
    _scroll->setWidget(_body);
    layout->addWidget(_scroll, 1);
}

LogDetailDialog *LogDetailDialog::open(const AuditLog &log, QWidget *context) {
    auto *dialog = new LogDetailDialog(log, context);
    // Nobody has to delete the dialog, but the returned pointer is valid only until it closes.
    // deleteLater waits for the event loop, so the other handlers of finished still find a live
    // object.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}

// A window of 1000 by 700 allows a dialog of up to 900 by 560; the fractions are cut off.
QSize LogDetailDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(int(windowSize.width() * 0.9), int(windowSize.height() * 0.8));
}

int LogDetailDialog::contentHeightFor(int width) const {
    // The header and the whole body, not the visible part of its scroll area, with the tables
    // laid out for the width they will have (before the dialog is shown they have none).
    const QMargins margins = _column->contentsMargins();
    // Must come before the body is measured, because fitToWidth fixes each table's height and the
    // layout adds those heights up. With margins of 20 on both sides, a width of 600 leaves 560
    // for a table. Although the method is const, it does resize the tables.
    for (FittedTableView *table : _body->findChildren<FittedTableView *>())
        table->fitToWidth(width - margins.left() - margins.right());
    const QLayout *column = _body->layout();
    // Wrapping labels make the height depend on the width; without any, the plain size hint is
    // enough. Both results include the column's margins.
    const int body = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    return _header->sizeHint().height() + body + 2;
}

QWidget *LogDetailDialog::_buildHeader() {
    const OperationLook look = operationLook(_log.operation_type);
    auto *header = box(this, "detailHeader", tint(look.colour.primary()), QColor(), 0);
    // Only the top corners are rounded, like the dialog's own.
    header->setStyleSheet(header->styleSheet().replace(QStringLiteral("border-radius: 0px;"),
                                                       QStringLiteral("border-top-left-radius: 16px; border-top-right-radius: 16px;")));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 12, 14);
    row->setSpacing(10);
    auto *tag = textLabel(header, look.word, Qt::white, 13, 700, "operationTag");
    // Takes the transparent background out of the label's sheet, so that the operation colour is
    // the only background set.
    tag->setStyleSheet(tag->styleSheet().replace(QStringLiteral("background: transparent;"), QString()) +
                       QStringLiteral(" background-color: %1; border-radius: 4px; padding: 3px 8px;").arg(cssColour(look.colour.primary())));
    row->addWidget(tag, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the spare width to the entity type, which pushes the close button to
    // the right edge.
    row->addWidget(textLabel(header, _log.entity_type.displayName(), nearBlack(), 16, 700, "entityType"), 1,
                   Qt::AlignVCenter);
    row->addWidget(makeCloseButton(header), 0, Qt::AlignVCenter);
    return header;
}

void LogDetailDialog::_buildInfoRow(const char *name, const QString &label, const QString &value) {
    _column->addWidget(infoRow(_body, name, label, value, labelWidth, 500));
}

void LogDetailDialog::_addTitle(const QString &title, const char *name) {
    _column->addWidget(textLabel(_body, title, nearBlack(), 15, 700, name));
    _column->addWidget(gap(_body, 8));
}

// The dereference of data relies on the hasData test, which also keeps the title from standing
// over an empty table.
void LogDetailDialog::_buildDataTable(const std::optional<Json> &data, const QString &title, const char *name) {
    if (!Values::hasData(data))
        return;
    _addTitle(title, "sectionTitle");
    QList<DetailTableModel::Row> rows;
    for (const Values::DataRow &row : Values::dataRows(*data))
        rows.append({{row.field, row.value}, QColor(), {}, {true, false}});
    // The empty header makes the view hide its header row, and the two cells of a row set the
    // column count. The weights split 500 pixels into 200 for the field and 300 for the value. The
    // model starts without a parent because the view adopts it.
    auto *table = new FittedTableView(new DetailTableModel({}, rows, nullptr), {2, 3}, _body);
    table->setObjectName(QString::fromLatin1(name));
    _column->addWidget(table);
    _column->addWidget(gap(_body, 16));
}

// Adds nothing if there are no change rows. The cells of a row must keep the order of the header
// texts: field, old, new, change.
void LogDetailDialog::_buildChangesTable() {
    const QList<Values::ChangeRow> changes = Values::changeRows(_log.changes);
    if (changes.isEmpty())
        return;
    _addTitle(QStringLiteral("变更详情"), "sectionTitle");
    QList<DetailTableModel::Row> rows;
    for (const Values::ChangeRow &change : changes) {
        DetailTableModel::Row row{{change.field, change.oldText, change.newText, change.change}, QColor(), {}, {true, false, false, false}};
        // A row without a trend stays plain. Otherwise only the fourth cell is coloured and made
        // bold; the three invalid colours before it hold the places of the cells that keep the
        // normal colour.
        if (change.trend != Values::Trend::none) {
            const bool up = change.trend == Values::Trend::up;
            row.foregrounds = {QColor(), QColor(), QColor(), up ? MaterialColors::green.shade(700) : MaterialColors::red.shade(700)};
            row.bold[3] = true;
            if (up)
                row.background = MaterialColors::green.shade(50);
            else if (change.trend == Values::Trend::down)
                row.background = MaterialColors::red.shade(50);
        }
        rows.append(row);
    }
    auto *table = new FittedTableView(
        new DetailTableModel({QStringLiteral("字段"), QStringLiteral("旧值"), QStringLiteral("新值"), QStringLiteral("变化")}, rows,
                             nullptr),
        {2, 2, 2, 1}, _body);
    table->setObjectName(QStringLiteral("changesTable"));
    _column->addWidget(table);
    _column->addWidget(gap(_body, 16));
}
