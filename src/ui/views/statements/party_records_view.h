#pragma once

// What the records screens of customers, suppliers and employees draw alike: the page with its
// app bar, filter bar (a drop-down and the date box), summary card, table and footer; and for
// the two parties' product records the product drop-down, the nine figures of the summary
// strip, and the cells of a record row and of the "总计" row of their tables.

#include "books/party_records.h"
#include "models/records/product.h"
#include "styling/material_colors.h"
#include "views/statements/record_screen_parts.h"
#include "widgets/lists/summary_strip.h"

#include <QList>
#include <QVariant>

class QComboBox;
class QLabel;
class QTableView;
class QToolButton;
class QWidget;
class RecordTableModel;

namespace PartyRecordsView {

enum Column { dateColumn, typeColumn, productColumn, quantityColumn, unitColumn, amountColumn, noteColumn };
QStringList columnTitles();
const QList<int> &columnWidths();
constexpr int rowHeight = 34;

// A drop-down of the filter bar named `name` with the hint `hint` ("选择产品"), with the menu
// corner radius of the dropdowns; `onChoice` gets the chosen text.
QComboBox *buildChoiceBox(QWidget *parent, const QString &name, const QString &hint,
                          std::function<void(const QString &)> onChoice);
// Shows `names` (refilled only when they changed) with `selected` current, without reporting a choice.
void showChoices(QComboBox *box, const QStringList &names, const QString &selected);
// "所有产品", then each loaded product name once, in loaded order; the choice stays shown even
// when no loaded product bears it any more.
void showProducts(QComboBox *box, const QList<Product> &products, const QString &selected);

// The nine figures of the strip, labelled by the kinds.
QList<SummaryStrip::Item> summaryItems(const PartyRecords::Summary &s, const PartyRecords::RecordKinds &kinds);

// A record row's cell and the total row's cell, by role.
QVariant recordCell(const PartyRecords::RecordRow &row, int column, int role, const PartyRecords::RecordKinds &kinds);
QVariant totalCell(const PartyRecords::Summary &s, const QString &unit, int column, int role);

// What sets one records screen apart from the other.
struct PageLook {
    MaterialSwatch swatch;
    QString tieButtonName; // "salesFirstButton"
    QString infoText;
    QString headingTitle; // "客户销售记录"
    QIcon cardIcon;
    QIcon emptyIcon;
    QString emptyTitle;        // "" keeps "暂无交易记录"
    bool filterIcons = false;  // icons before the product box and the date box
    // The drop-down and the table; the product records' when left as they are.
    QString choiceBoxName = QStringLiteral("productFilter");
    QString choiceHint = QStringLiteral("选择产品");
    QStringList columns = columnTitles();
    QList<int> widths = columnWidths();
    int thumbShade = 800; // the summary strip's scroll thumb
};
struct PageActions {
    std::function<void()> toggleSort;
    std::function<void()> toggleTie;
    std::function<void()> exportRecords;
    std::function<void()> pickRange;
    std::function<void()> clearRange;
    std::function<void()> toggleSummary;
    std::function<void()> restyle; // the app's style changed
    std::function<void(const QString &)> choose; // a choice in the drop-down
    std::function<void()> reload;                // "重试" after a failed load
};
// The widgets of a records screen that change after it is built.
struct Page {
    QToolButton *sortButton = nullptr;
    QToolButton *tieButton = nullptr;
    QToolButton *exportButton = nullptr;
    QComboBox *choiceBox = nullptr;
    RecordScreenParts::DateBox dateBox;
    RecordScreenParts::SummaryCard card;
    QLabel *countChip = nullptr;
    RecordScreenParts::ContentPages pages;
    QTableView *table = nullptr;
    RecordTableModel *model = nullptr;
};
// Lays out the whole screen in `screen`, top to bottom: the app bar "<party>的记录" with its
// three buttons, the filter bar, the summary card, the info line, the heading with the badge
// letter and the count, the content pages with the table, the footer.
Page buildPage(QWidget *screen, const QString &partyName, const PageLook &look, const PageActions &actions);
// The order buttons' icons and tooltips: "最新在前" / "最早在前", "<kind>在前".
void showActions(const Page &page, bool descending, bool firstFirst, const PartyRecords::RecordKinds &kinds);

} // namespace PartyRecordsView
