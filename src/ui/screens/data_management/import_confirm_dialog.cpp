/*
 * Asks for confirmation before an import replaces the workspace's data. From the summary the
 * constructor builds three cards, for the backup's origin, its record counts and the warnings, and
 * puts them in a scrolling body between a fixed title and a fixed button row. The dialog doesn't
 * import anything itself: confirming accepts it, and the compare button emits a signal while it
 * stays open. Title, body and buttons are kept as members, because contentHeightFor adds up their
 * heights.
 */
#include "screens/data_management/import_confirm_dialog.h"

#include "styling/component_styles.h"
#include "widgets/dialogs/dialog_button_row.h"

#include "screens/audit_log/log_detail_tables.h"
#include "widgets/edge_scroll_area.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
const QColor kImportGreen(0x2E, 0x7D, 0x32);
const QColor kGreyCell(0xEE, 0xEE, 0xEE);

// Texts here include names taken from the backup summary. Setting the plain format before the text
// makes any markup in them appear as typed.
QLabel *plain(const QString &text, QWidget *parent, const char *name, const QString &style) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}

// The name serves as both object name and style selector, so the border and background reach this
// frame and not the labels or tables inside it.
QFrame *card(QWidget *parent, const char *name, const QString &style) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(QString::fromLatin1(name), style));
    return frame;
}

// A table whose columns take their contents' width; wider than the dialog, it scrolls sideways
// with its scroll bar shown (room is kept for the bar, which shows only when there is something
// to scroll).
QTableView *sidewaysTable(DetailTableModel *model, QWidget *parent, const char *name) {
    auto *table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    // setModel() doesn't take ownership. The callers create the model without a parent, so it is
    // tied to the table here and deleted along with it.
    model->setParent(table);
    table->setModel(model);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // Every row fits in the fixed height set below, so there is nothing to scroll vertically.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setStyleSheet(QStringLiteral("QTableView { border: 1px solid #E0E0E0; border-radius: 6px; gridline-color: #E0E0E0; "
                                        "background: white; } QTableView::item { padding: 4px 10px; }"));
    // Sizes are taken after the style sheet is set, since its cell padding adds to what the
    // contents need.
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    // Frame, bar and rows are summed: a frame of 1, a bar of 12 and two rows of 30 give 2 + 12 +
    // 60 = 74. The bar counts even while hidden, so it can't cover the last row when it appears.
    int height = 2 * table->frameWidth() + table->horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < model->rowCount(); ++r)
        height += table->rowHeight(r);
    table->setFixedHeight(height);
    return table;
}

// Here the value is bold and the label plain, to bring out what the backup contains.
DetailTableModel::Row infoRow(const QString &label, const QString &value) {
    return DetailTableModel::Row{{label, value}, QColor(), {QColor(0x61, 0x61, 0x61), kImportGreen}, {false, true}};
}
} // namespace

// The summary is read during construction and not kept, so it need not outlive this call.
ImportConfirmDialog::ImportConfirmDialog(QWidget *context, const WorkspaceImportFile::Summary &summary)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("importConfirmDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    QLabel *title = plain(QStringLiteral("确认导入（覆盖）数据"), this, "dialogTitle", QStringLiteral("font-size: 18px; font-weight: bold;"));
    title->setAlignment(Qt::AlignCenter);
    _title = title;
    column->addWidget(title);

    auto *scroll = new EdgeScrollArea(this);
    scroll->setObjectName(QStringLiteral("dialogBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setStyleSheet(QStringLiteral("background: white;"));
    _body = body;
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    content->addWidget(_buildBackupInfo(body, summary));
    content->addWidget(_buildCounts(body, summary));
    content->addWidget(_buildWarning(body, summary));
    // Gathers spare height below the cards, which keeps them at their natural size.
    content->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // The row stands outside the scroll area, so the choice stays reachable however long the
    // warnings are.
    const DialogButtonRow buttons = makeQuestionButtonRow(this, QStringLiteral("确认覆盖"), ComponentStyles::brand().error, true);
    _buttons = buttons.row;
    // The left button is the one that accepts the dialog.
    connect(buttons.left, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(_buttons);
}

QWidget *ImportConfirmDialog::_buildBackupInfo(QWidget *parent, const WorkspaceImportFile::Summary &s) {
    QFrame *frame = card(parent, "backupInfoCard", QStringLiteral("border: 1px solid #E0E0E0; border-radius: 10px;"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(plain(QStringLiteral("备份信息"), frame, "backupInfoTitle", QStringLiteral("font-weight: bold; border: none;")));
    // The summary's strings are shown as they are, with no parsing of the time or the version.
    const QList<DetailTableModel::Row> rows = {infoRow(QStringLiteral("用户"), s.username), infoRow(QStringLiteral("Workspace"), s.workspaceName),
                                         infoRow(QStringLiteral("备份时间"), s.exportTime), infoRow(QStringLiteral("版本"), s.version)};
    column->addWidget(sidewaysTable(new DetailTableModel({}, rows, nullptr), frame, "backupInfoTable"));
    return frame;
}

QWidget *ImportConfirmDialog::_buildCounts(QWidget *parent, const WorkspaceImportFile::Summary &s) {
    QFrame *frame = card(parent, "statsCard", QStringLiteral("border: 1px solid #E0E0E0; border-radius: 10px;"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    auto *titleRow = new QHBoxLayout;
    // This stretch and its twin after the button centre the title and button as a pair.
    titleRow->addStretch(1);
    titleRow->addWidget(plain(QStringLiteral("数据统计"), frame, "statsTitle", QStringLiteral("font-weight: bold; border: none;")));
    auto *compare = new QPushButton(QStringLiteral("差异详情"), frame);
    compare->setObjectName(QStringLiteral("compareButton"));
    compare->setCursor(Qt::PointingHandCursor);
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // open the comparison.
    compare->setAutoDefault(false);
    compare->setStyleSheet(QStringLiteral("QPushButton { color: #4CAF50; border: none; background: transparent; font-size: 12px; "
                                          "font-weight: bold; padding: 2px 6px; }"));
    // The click is passed on as a signal and doesn't close the dialog, so the question is still
    // open after comparing.
    connect(compare, &QPushButton::clicked, this, &ImportConfirmDialog::compareRequested);
    titleRow->addWidget(compare);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    // The table lies on its side: each count is a column, with its label in the first row and its
    // number below. Both lists grow together, so a label and its number share an index.
    QStringList labels, counts;
    for (const auto &[label, count] : s.counts) {
        labels << label;
        counts << QString::number(count);
    }
    // The labels are an ordinary grey row, because sidewaysTable hides the real header.
    const DetailTableModel::Row header{labels, kGreyCell, {}, {}};
    // Colour and bold lists are sized from the counts, giving one element per cell whatever the
    // number of columns.
    const DetailTableModel::Row values{counts, QColor(), QList<QColor>(counts.size(), kImportGreen), QList<bool>(counts.size(), true)};
    column->addWidget(sidewaysTable(new DetailTableModel({}, {header, values}, nullptr), frame, "countsTable"));
    return frame;
}

QWidget *ImportConfirmDialog::_buildWarning(QWidget *parent, const WorkspaceImportFile::Summary &s) {
    QFrame *frame = card(parent, "warningCard", QStringLiteral("background: #FFEBEE; border: 1px solid #F44336; border-radius: 10px;"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    const QString red = QStringLiteral("color: #D32F2F; border: none; background: transparent;");
    QLabel *heading = plain(QStringLiteral("警告"), frame, "warningTitle", red + QStringLiteral(" font-weight: bold;"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // The lines are at most 420 wide, centred in the card.
    auto *lines = new QWidget(frame);
    lines->setMaximumWidth(420);
    lines->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(6);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // The weight of 100 against 1 and 1 gives the lines nearly the whole width until they reach
    // their maximum, and the stretches share the rest. In 300 they get about 294; in 600 they stop
    // at 420 with some 90 on each side.
    centred->addWidget(lines, 100);
    centred->addStretch(1);
    column->addLayout(centred);
    const auto line = [&](const QString &text, const char *name) {
        QLabel *label = plain(text, lines, name, red);
        // Wrapping makes the height of the card depend on its width, which is why contentHeightFor
        // asks the layout for a height at a given width.
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        linesColumn->addWidget(label);
    };
    // This warning and the next are independent, so both, one or neither may show. The two after
    // them appear for every import.
    if (s.otherUser)
        line(QStringLiteral("备份文件来自其他用户（") + s.username + QStringLiteral("）"), "otherUserWarning");
    if (s.otherWorkspace)
        line(QStringLiteral("备份文件来自其他 Workspace（") + s.workspaceName + QStringLiteral("）"), "otherWorkspaceWarning");
    line(QStringLiteral("导入数据将完全替换当前 Workspace 的所有业务数据，此操作不可恢复，请谨慎执行。"), "replaceWarning");
    linesColumn->addSpacing(6);
    line(QStringLiteral("该操作会清空业务数据后重新插入记录，各表主键 ID 由数据库重新分配，通常与导入前和 JSON 备份都不相同。"
                        "日志中仍引用导入前实体 ID 的部分将无法与导入后的新记录对应，从而影响按日志追溯具体操作记录。"),
         "idWarning");
    return frame;
}

// A window of 1000 by 800 allows at most 920 by 680; beyond that height the body scrolls.
QSize ImportConfirmDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(int(windowSize.width() * 0.92), int(windowSize.height() * 0.85));
}

int ImportConfirmDialog::contentHeightFor(int width) const {
    _body->layout()->activate();
    // The column's side margins of 20 each are taken off first. Measured at the full width, the
    // wrapped warnings could come out too short.
    const int inner = width - 40;
    const int body = _body->layout()->hasHeightForWidth() ? _body->layout()->totalHeightForWidth(inner) : _body->sizeHint().height();
    // Follows the column from top to bottom with its margins and spacings, so it must change along
    // with the constructor. A title of 24, a body of 500 and buttons of 36 make 20 + 24 + 12 + 500
    // + 12 + 36 + 16 = 620.
    return 20 + _title->sizeHint().height() + 12 + body + 12 + _buttons->sizeHint().height() + 16;
}
