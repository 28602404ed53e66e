/*
 * Turns a comparison report given as JSON into a column of cards: a summary with the totals, then
 * one collapsible card for each table. A new report replaces the old cards, and its parsed form is
 * stored in _report before the cards are built, because the builders and the detail dialog read
 * labels and totals from there. Mouse clicks on a card's head or tags and keys on its title all
 * end in the title button's toggled signal, which builds the entry list at the first opening and
 * afterwards only shows or hides it. A click or Enter on an entry opens its details.
 */
#include "screens/data_compare/compare_report_view.h"

#include "screens/data_compare/entry_detail_dialog.h"
#include "screens/data_compare/report_entry_list.h"
#include "styling/material_icons.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Background and text colour of a label, passed together so that the two stay a readable pair.
struct Tone {
    QColor background;
    QColor text;
};
// The summary chips and the table tags share these constants, so a kind of difference has the same
// colours in both places.
const Tone kAddedTone{QColor(0xFF, 0xF9, 0xC4), QColor(0xF5, 0x7F, 0x17)};
const Tone kRemovedTone{QColor(0xFF, 0xEB, 0xEE), QColor(0xC6, 0x28, 0x28)};
const Tone kModifiedTone{QColor(0xE3, 0xF2, 0xFD), QColor(0x15, 0x65, 0xC0)};
const Tone kUnchangedTone{QColor(0xE8, 0xF5, 0xE9), QColor(0x2E, 0x7D, 0x32)};
// For the left and right row counts, which are plain totals and not a kind of difference.
const Tone kCountTone{QColor(0xEE, 0xEE, 0xEE), QColor(0x61, 0x61, 0x61)};
// Upper limit in pixels for an entry list. It also ends the measuring loop in
// _buildSectionContent, so a long table does not have all its rows measured.
constexpr int kMaxListHeight = 520;

// A rounded label: a summary chip (larger) or a table's count tag.
QLabel *metricLabel(QWidget *parent, const Tone &tone, const QString &text, const char *name, bool chip) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // The order of the arg calls matters: the first fills %1 and %2 together, and each later one
    // fills the lowest number left. A chip thus gets radius 14, padding 6px 12px and font size 13;
    // a tag gets 8, 2px 8px and 11.
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4; font-size: %5px; "
                                        "font-weight: bold; border: none;")
                             .arg(tone.background.name(), tone.text.name())
                             .arg(chip ? 14 : 8)
                             .arg(chip ? QStringLiteral("6px 12px") : QStringLiteral("2px 8px"))
                             .arg(chip ? 13 : 11));
    return label;
}

// The name serves as both object name and style selector, so the white background and the border
// apply to this frame and do not spread to the widgets inside it. The parent owns the frame.
QFrame *sectionCard(QWidget *parent, const char *name) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 12px; border: 1px solid #E0E0E0; }")
                             .arg(QString::fromLatin1(name)));
    return frame;
}

// The icon of a table, in green.
QIcon tableIcon(const QString &table) {
    const QColor green(0x4C, 0xAF, 0x50);
    if (table == QLatin1String("purchases"))
        return MaterialIcons::icon("shopping_cart", green, 22);
    if (table == QLatin1String("sales"))
        return MaterialIcons::icon("point_of_sale", green, 22);
    if (table == QLatin1String("returns"))
        return MaterialIcons::icon("assignment_return", green, 22);
    if (table == QLatin1String("income"))
        return MaterialIcons::icon("account_balance_wallet", green, 22);
    if (table == QLatin1String("remittance"))
        return MaterialIcons::icon("send", green, 22);
    if (table == QLatin1String("products"))
        return MaterialIcons::icon("inventory_2", green, 22);
    if (table == QLatin1String("customers"))
        return MaterialIcons::icon("people", green, 22);
    if (table == QLatin1String("suppliers"))
        return MaterialIcons::icon("business", green, 22);
    if (table == QLatin1String("employees"))
        return MaterialIcons::icon("badge", green, 22);
    // A table key that matches none of the above still gets an icon, so a new table needs no
    // change here to be shown.
    return MaterialIcons::icon("table_chart", green, 22);
}

// The text is read as UTF-8 and must bring its own trailing space: "新增 " with 3 gives "新增 3".
QString counted(const char *text, qint64 count) { return QString::fromUtf8(text) + QString::number(count); }
} // namespace

CompareReportView::CompareReportView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportView"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(12);
    // The view stays hidden until setReport receives a report.
    hide();
}

// Replaces everything shown. Without a report the view ends up empty and hidden, and _report is
// left as it was.
void CompareReportView::setReport(const std::optional<Json> &report) {
    // takeAt hands over the layout item but not its widget, so both have to be disposed of: the
    // item at once, the widget when control returns to the event loop.
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    setVisible(report.has_value());
    if (!report)
        return;
    // Must come before the builders: _buildSummary takes its labels and totals from _report, and
    // the loop below runs over its tables.
    _report = ComparisonReport::read(*report);
    _column->addWidget(_buildSummary(this));
    for (const ReportTable &table : _report.tables)
        _column->addWidget(_buildTableCard(this, table));
}

QWidget *CompareReportView::_buildSummary(QWidget *parent) {
    QFrame *frame = sectionCard(parent, "summaryCard");
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("对比完成"), frame);
    title->setObjectName(QStringLiteral("summaryTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; border: none;"));
    column->addWidget(title);
    auto *line = new QLabel(frame);
    line->setObjectName(QStringLiteral("summaryLine"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setText(_report.leftLabel + QStringLiteral("   <=>   ") + _report.rightLabel);
    line->setStyleSheet(QStringLiteral("color: #424242; border: none;"));
    column->addWidget(line);
    auto *chipBox = new QWidget(frame);
    auto *chips = new FlowLayout(8, 8, true, chipBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->addWidget(metricLabel(chipBox, kAddedTone, counted("新增 ", _report.added), "addedChip", true));
    chips->addWidget(metricLabel(chipBox, kRemovedTone, counted("删除 ", _report.removed), "removedChip", true));
    chips->addWidget(metricLabel(chipBox, kModifiedTone, counted("修改 ", _report.modified), "modifiedChip", true));
    chips->addWidget(metricLabel(chipBox, kUnchangedTone, counted("相同 ", _report.unchanged), "unchangedChip", true));
    column->addWidget(chipBox);
    return frame;
}

QWidget *CompareReportView::_buildTableCard(QWidget *parent, const ReportTable &table) {
    QFrame *frame = sectionCard(parent, "tableSection");
    // Every table card has the same object name, so this property is what tells one card from
    // another.
    frame->setProperty("table", table.table);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(6);

    // The head row: a press anywhere on it (the title, the gap, the chevron) opens and closes the
    // section, as the chevron promises.
    auto *head = new QWidget(frame);
    head->setObjectName(QStringLiteral("sectionHead"));
    head->setStyleSheet(QStringLiteral("#sectionHead { border: none; }"));
    auto *titleRow = new QHBoxLayout(head);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto *header = new QToolButton(head);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setIcon(tableIcon(table.table));
    header->setIconSize(QSize(22, 22));
    header->setText(table.tableLabel);
    header->setCursor(Qt::PointingHandCursor);
    header->setAutoRaise(true);
    // Keyboard: Tab reaches the title, Space or Enter opens the section; the focus shows as a ring.
    header->setFocusPolicy(Qt::StrongFocus);
    // The transparent border reserves the 2 pixels of the focus ring, so the title does not shift
    // when it gains focus. The ring colour is worked out from the palette once, when the card is
    // built.
    header->setStyleSheet(QStringLiteral("QToolButton { font-size: 15px; font-weight: bold; border: 2px solid transparent; "
                                         "border-radius: 6px; padding: 2px 4px; }"
                                         "QToolButton:focus { border-color: %1; }")
                              .arg(palette().color(QPalette::Highlight).darker(130).name()));
    // The button takes only the width it needs, at the left; the stretch leaves the rest of the
    // row to the head widget, whose event filter handles clicks there.
    titleRow->addWidget(header, 1, Qt::AlignLeft);
    auto *chevron = new QLabel(head);
    chevron->setStyleSheet(QStringLiteral("border: none;"));
    const QColor grey(0x75, 0x75, 0x75);
    chevron->setPixmap(MaterialIcons::icon("chevron_right", grey, 20).pixmap(20, 20));
    titleRow->addWidget(chevron);
    column->addWidget(head);

    auto *tagBox = new QWidget(frame);
    tagBox->setStyleSheet(QStringLiteral("border: none;"));
    auto *tags = new FlowLayout(6, 6, false, tagBox);
    tags->setContentsMargins(0, 0, 0, 0);
    tags->addWidget(metricLabel(tagBox, kCountTone, counted("左 ", table.leftCount), "leftTag", false));
    tags->addWidget(metricLabel(tagBox, kCountTone, counted("右 ", table.rightCount), "rightTag", false));
    tags->addWidget(metricLabel(tagBox, kAddedTone, counted("新增 ", table.added), "addedTag", false));
    tags->addWidget(metricLabel(tagBox, kRemovedTone, counted("删除 ", table.removed), "removedTag", false));
    tags->addWidget(metricLabel(tagBox, kModifiedTone, counted("修改 ", table.modified), "modifiedTag", false));
    tags->addWidget(metricLabel(tagBox, kUnchangedTone, counted("相同 ", table.unchanged), "unchangedTag", false));
    column->addWidget(tagBox);

    auto *content = new QWidget(frame);
    content->setObjectName(QStringLiteral("sectionContent"));
    content->setStyleSheet(QStringLiteral("#sectionContent { border: none; }"));
    // Matches the unchecked title button: a card starts closed.
    content->hide();
    column->addWidget(content);
    // The section's contents are made when it is first opened.
    // The whole head of the card opens and closes it, as its chevron promises: the counts and
    // the chevron pass a press on to the title.
    for (QWidget *part : {head, tagBox}) {
        part->setCursor(Qt::PointingHandCursor);
        // Tells eventFilter which title button to toggle, so one filter serves all the cards. The
        // cast to QObject pointer matters, since the filter reads the property back as that type.
        part->setProperty("sectionHeader", QVariant::fromValue(static_cast<QObject *>(header)));
        part->installEventFilter(this);
    }
    // The table is captured by value, because the first opening may come long after this function
    // has returned and its reference argument must not be relied on by then.
    connect(header, &QToolButton::toggled, this, [this, content, chevron, grey, table](bool open) {
        // The layout doubles as the "already built" mark: _buildSectionContent installs one on
        // every path, even for a table without entries, so the contents are built once and
        // reopening keeps the list's scroll position.
        if (open && !content->layout())
            _buildSectionContent(content, table);
        content->setVisible(open);
        chevron->setPixmap((open ? MaterialIcons::icon("arrow_drop_down", grey, 20) : MaterialIcons::icon("chevron_right", grey, 20)).pixmap(20, 20));
    });
    return frame;
}

// Serves two kinds of watched widgets: entry lists gaining focus, and the head and tag areas of a
// card being clicked. Anything else passes through unchanged.
bool CompareReportView::eventFilter(QObject *watched, QEvent *event) {
    // A list that already has a current row keeps it, so coming back with Tab returns to the same
    // tile. The event is not consumed, as the list still needs it for its own focus handling.
    if (event->type() == QEvent::FocusIn)
        if (auto *list = qobject_cast<QListView *>(watched); list && !list->currentIndex().isValid() && list->model() &&
                                                             list->model()->rowCount() > 0)
            list->setCurrentIndex(list->model()->index(0, 0));
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        if (auto *header = qobject_cast<QToolButton *>(watched->property("sectionHeader").value<QObject *>())) {
            // Going through toggle() keeps the button's checked state, the chevron and the
            // contents in step, just as a click on the title does.
            header->toggle();
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

// Fills a section at its first opening. The content widget must not have a layout yet, and it
// becomes the owner of all that is made here.
void CompareReportView::_buildSectionContent(QWidget *content, const ReportTable &table) {
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    if (table.omittedEntries > 0) {
        auto *notice = new QLabel(ComparisonReportText::omittedNotice(table.omittedEntries), content);
        notice->setObjectName(QStringLiteral("omittedNotice"));
        notice->setTextFormat(Qt::PlainText);
        notice->setStyleSheet(QStringLiteral("color: #FF9800; font-size: 12px;"));
        column->addWidget(notice);
    }
    if (table.entries.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("无差异"), content);
        none->setObjectName(QStringLiteral("noDifferences"));
        none->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        column->addWidget(none);
        return;
    }
    // setModel and setItemDelegate take no ownership, so the model is parented to the content and
    // the delegate to the list; both go when the card is deleted.
    auto *model = new ReportEntryModel(table.entries, content);
    auto *list = new QListView(content);
    list->setObjectName(QStringLiteral("entryList"));
    list->setModel(model);
    auto *delegate = new ReportEntryDelegate(list);
    list->setItemDelegate(delegate);
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    QStyleOptionViewItem option;
    // Gives the delegate the list's font and palette to measure with, as no painting has supplied
    // an option yet.
    option.initFrom(list);
    int height = 0;
    // Adds up row heights until the limit is reached. Three tiles of 60 pixels give 180, so the
    // list is 182 high; with twenty such tiles the loop stops after the ninth, at 540, and the
    // height is cut to 520, leaving the rest to scrolling.
    for (int r = 0; r < model->rowCount() && height < kMaxListHeight; ++r)
        height += delegate->sizeHint(option, model->index(r, 0)).height();
    list->setFixedHeight(qMin(height + 2, kMaxListHeight));
    // The captured model pointer stays valid for as long as the list can be clicked, since both
    // belong to the same content widget.
    connect(list, &QListView::clicked, this, [this, model](const QModelIndex &index) { _showEntryDetailDialog(model->entry(index.row())); });
    // From the keyboard: the list takes the focus on its first tile (ringed), the arrows move
    // along, Enter opens the tile's details as a click does.
    list->setFocusPolicy(Qt::StrongFocus);
    list->installEventFilter(this);
    connect(list, &QListView::activated, this, [this, model](const QModelIndex &index) {
        if (index.isValid())
            _showEntryDetailDialog(model->entry(index.row()));
    });
    column->addWidget(list);
}

void CompareReportView::_showEntryDetailDialog(const ReportEntry &entry) {
    auto *dialog = new EntryDetailDialog(this, entry, _report.leftLabel, _report.rightLabel);
    // The dialog frees itself once closed, however it was closed; connecting before it is shown
    // ensures no closing is missed. If the view goes first, the dialog goes with it as its child.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
}
