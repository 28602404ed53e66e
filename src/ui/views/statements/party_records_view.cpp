/*
 * Builds the page that the party records screens share and turns record data into what its widgets
 * show. buildPage() creates the widgets once, wires them to the caller's PageActions and returns a
 * Page of pointers; the caller then pushes state into them through functions such as showActions()
 * and showProducts(). User input travels the other way, as calls of those actions. recordCell(),
 * totalCell() and summaryItems() keep no state: they map a row or a summary to text, colour and
 * font.
 */
#include "views/statements/party_records_view.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "books/statements/statement_rows.h"
#include "services/app_style_service.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_icons.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "views/statements/statement_columns.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/record_table_model.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QListView>
#include <QSet>
#include <QSignalBlocker>

using namespace PartyRecords;

namespace PartyRecordsView {

namespace {

QColor signColour(bool negative) { return negative ? MaterialColors::red.primary() : MaterialColors::green.primary(); }

} // namespace

// The position of each title is its Column value, by which recordCell() and totalCell() pick their
// cells: "数量" at index 3 is quantityColumn. A column added or moved has to change in the enum,
// here and in columnWidths() together.
QStringList columnTitles() {
    return {QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("产品"), QStringLiteral("数量"),
            QStringLiteral("单位"), QStringLiteral("金额"), QStringLiteral("备注")};
}

// One width per Column value, from 190 for dateColumn to 200 for noteColumn. The list is a
// function static, so the returned reference stays valid.
const QList<int> &columnWidths() {
    static const QList<int> widths = {190, 90, 140, 110, 70, 130, 200};
    return widths;
}

QComboBox *buildChoiceBox(QWidget *parent, const QString &name, const QString &hint,
                          std::function<void(const QString &)> onChoice) {
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setPlaceholderText(hint);
    box->setView(new QListView(box));
    box->setMinimumHeight(34);
    QFont boxFont = box->font();
    boxFont.setPixelSize(14);
    box->setFont(boxFont);
    box->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView { border: 1px solid #BDBDBD;"
                                      " border-radius: %1px; background: white; }")
                           .arg(getDropdownBorderRadius()));
    // The signal comes from changes made in code as well as by the user, so code that sets the box
    // has to block it, as showChoices() does. Emptying the box gives index -1, which is no choice
    // and is dropped.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, onChoice = std::move(onChoice)](int index) {
        if (index >= 0)
            onChoice(box->itemText(index));
    });
    return box;
}

void showProducts(QComboBox *box, const QList<Product> &products, const QString &selected) {
    QStringList names{allProducts};
    QSet<QString> seen{allProducts};
    for (const Product &product : products)
        if (!seen.contains(product.name)) {
            seen.insert(product.name);
            names.append(product.name);
        }
    // Without this, a choice whose product is gone would get index -1 in showChoices() and the box
    // would show only its hint. Loaded names A, B, A with C selected give "所有产品", A, B, C.
    if (!seen.contains(selected))
        names.append(selected);
    showChoices(box, names, selected);
}

void showChoices(QComboBox *box, const QStringList &names, const QString &selected) {
    // addItems() on an emptied box makes the first entry current and setCurrentIndex() may move it
    // again; unblocked, these changes would reach onChoice as if the user had chosen.
    const QSignalBlocker block(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown.append(box->itemText(i));
    if (shown != names) {
        box->clear();
        box->addItems(names);
    }
    box->setCurrentIndex(int(names.indexOf(selected)));
}

// The signs of the two amounts are fixed text, so a second amount of zero still starts with "-¥".
// Only the two net figures pick their colour by value, and a net quantity of 0 counts as green.
QList<SummaryStrip::Item> summaryItems(const Summary &s, const RecordKinds &kinds) {
    const QColor purple = MaterialColors::purple.primary();
    const QColor green = MaterialColors::green.primary();
    const QColor red = MaterialColors::red.primary();
    return {
        {QStringLiteral("总记录数"), QString::number(s.totalCount), purple},
        {kinds.first + QStringLiteral("记录数"), QString::number(s.firstCount), green},
        {kinds.second + QStringLiteral("记录数"), QString::number(s.secondCount), red},
        {kinds.first + QStringLiteral("总量"), u'+' + formatQuantity(s.firstQuantity), green},
        {kinds.second + QStringLiteral("总量"), formatSignedQuantity(s.secondQuantity, true), red},
        {QStringLiteral("净数量"), netQuantityText(s.netQuantity), signColour(s.netQuantity < 0)},
        {kinds.first + QStringLiteral("总额"), QStringLiteral("+¥") + MoneyUtils::formatMoneyValue(s.firstAmount), green},
        {kinds.second + QStringLiteral("总额"), QStringLiteral("-¥") + MoneyUtils::formatMoneyValue(s.secondAmount), red},
        {kinds.netAmountLabel, StatementRows::signedMoney(s.netAmount), signColour(MoneyUtils::isNegative(s.netAmount))},
    };
}

// The colour depends on the type text alone: a row whose type equals kinds.second is red, and a
// row of any other type is green. An empty QVariant means the cell sets nothing for that role.
QVariant recordCell(const PartyRecords::RecordRow &r, int column, int role, const RecordKinds &kinds) {
    const QColor colour = signColour(r.type == kinds.second);
    const bool figure = column == quantityColumn || column == amountColumn;
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(column)) {
        case dateColumn: return recordDayText(r.date);
        case typeColumn: return r.type;
        case productColumn: return r.productName;
        case quantityColumn: return quantityText(r, kinds);
        case unitColumn: return r.unit;
        case amountColumn: return amountText(r, kinds);
        case noteColumn: return r.note;
        }
        return {};
    case StatementView::ChipColourRole:
        return column == typeColumn ? QVariant(colour) : QVariant();
    case Qt::ForegroundRole:
        if (figure)
            return colour;
        return column == noteColumn ? QVariant(MaterialColors::grey.shade(600)) : QVariant();
    case Qt::FontRole:
        if (figure)
            return RecordScreenParts::cellFont(true);
        return column == noteColumn ? QVariant(RecordScreenParts::cellFont(false, true)) : QVariant();
    default:
        return {};
    }
}

// Answers text and text colour itself and passes the other roles to totalRowLook(). The
// ForegroundRole branch returns for every column, so a foreground added in totalRowLook() would
// not show up here.
QVariant totalCell(const Summary &s, const QString &unit, int column, int role) {
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(column)) {
        case typeColumn: return QStringLiteral("总计");
        case quantityColumn: return netQuantityText(s.netQuantity);
        case unitColumn: return unit;
        case amountColumn: return StatementRows::signedMoney(s.netAmount);
        default: return QString();
        }
    case Qt::ForegroundRole:
        if (column == quantityColumn)
            return signColour(s.netQuantity < 0);
        return column == amountColumn ? QVariant(signColour(MoneyUtils::isNegative(s.netAmount))) : QVariant();
    default:
        return RecordScreenParts::totalRowLook(role, column == typeColumn);
    }
}

// The actions wired to signals, and `choose`, must be set, since calling an empty std::function
// throws; only pickRange is tested before its call, in ClickableFrame. The pointers in the
// returned Page belong to the screen's widget tree and are valid only while it lives.
Page buildPage(QWidget *screen, const QString &partyName, const PageLook &look, const PageActions &actions) {
    using namespace RecordScreenParts;
    Page page;
    const MaterialSwatch &swatch = look.swatch;
    // The background is the screen's alone. The page is built while the screen's base is being
    // made, when the screen still reports the base's class: a selector by that class would name
    // every widget of the page, the title bar among them, and paint them all #FAFAFA.
    screen->setAttribute(Qt::WA_StyledBackground, true);
    screen->setProperty("recordsPage", true);
    screen->setStyleSheet(QStringLiteral("*[recordsPage=\"true\"] { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *appBar = new PageAppBar(partyName + QStringLiteral("的记录"), screen);
    // The two order buttons get neither icon nor tooltip here; showActions() supplies both, and
    // the export button's icon too.
    page.sortButton = addBarAction(appBar, QStringLiteral("sortOrderButton"), QString(), actions.toggleSort);
    page.tieButton = addBarAction(appBar, look.tieButtonName, QString(), actions.toggleTie);
    page.exportButton = addBarAction(appBar, QStringLiteral("exportButton"), QStringLiteral("导出"), actions.exportRecords);
    // The screen is the context object, so the connection to the app-wide service ends with it.
    // showActions() reads the icon colour at each call, so the icons follow a new style only when
    // it runs again.
    QObject::connect(&AppStyleService::instance(), &AppStyleService::styleChanged, screen, actions.restyle);
    layout->addWidget(appBar);

    auto *filterBar = band(QStringLiteral("filterBar"), swatch.shade(50), screen);
    auto *filters = new QHBoxLayout(filterBar);
    filters->setContentsMargins(16, 8, 16, 8);
    filters->setSpacing(12);
    if (look.filterIcons)
        filters->addWidget(iconLabel(MaterialIcons::icon("tune", swatch.primary(), 20), 20, filterBar));
    page.choiceBox = buildChoiceBox(filterBar, look.choiceBoxName, look.choiceHint, actions.choose);
    filters->addWidget(page.choiceBox, 1);
    if (look.filterIcons)
        filters->addWidget(iconLabel(MaterialIcons::icon("date_range", swatch.primary(), 20), 20, filterBar));
    page.dateBox = buildDateBox(QStringLiteral("dateRangeBox"), swatch.shade(200), filterBar);
    // onClick is a callback, not a signal. The clear button lies inside the frame but takes its
    // own mouse events, so clearing a range does not also open the picker.
    page.dateBox.box->onClick = actions.pickRange;
    QObject::connect(page.dateBox.clear, &QToolButton::clicked, screen, actions.clearRange);
    filters->addWidget(page.dateBox.box, 1);
    layout->addWidget(filterBar);

    page.card = buildSummaryCard(swatch, look.cardIcon, QString(), swatch.shade(look.thumbShade), screen);
    QObject::connect(page.card.toggle, &QToolButton::clicked, screen, actions.toggleSummary);
    layout->addWidget(padded(page.card.card, 12, 8, 12, 4, screen));

    layout->addWidget(buildInfoStrip(swatch, look.infoText, nullptr, screen));

    const ListHeading heading = buildListHeading(badgeLetter(partyName), look.headingTitle, swatch.primary(), screen);
    page.countChip = heading.countChip;
    layout->addWidget(heading.line);
    layout->addWidget(RecordScreenParts::divider(screen));

    page.pages = buildContentPages(swatch.primary(), look.emptyIcon, screen);
    QObject::connect(page.pages.failed, &LoadStateView::retryRequested, screen, actions.reload);
    page.pages.stack->setObjectName(QStringLiteral("recordsContent"));
    if (!look.emptyTitle.isEmpty())
        page.pages.emptyTitle->setText(look.emptyTitle);
    // A view does not own its model, so the model is made a child of the screen. The content pages
    // must exist by now, because addTable() puts the table into their stack.
    page.model = new RecordTableModel(look.columns, screen);
    page.table = addTable(page.pages, QStringLiteral("recordsTable"), page.model, swatch.shade(50), look.widths, rowHeight);
    layout->addWidget(page.pages.area, 1);
    layout->addWidget(new FooterWidget(screen));
    return page;
}

// Works on the buttons buildPage() made. The tie button has the same icon for both orders, so only
// its tooltip tells them apart.
void showActions(const Page &page, bool descending, bool firstFirst, const RecordKinds &kinds) {
    const QColor fg = appBarIconColour();
    page.sortButton->setIcon(MaterialIcons::sortOrderIcon(descending, fg, 22));
    page.sortButton->setToolTip(descending ? QStringLiteral("最新在前") : QStringLiteral("最早在前"));
    page.tieButton->setIcon(MaterialIcons::icon("swap_vert", fg, 22));
    page.tieButton->setToolTip((firstFirst ? kinds.first : kinds.second) + QStringLiteral("在前"));
    page.exportButton->setIcon(MaterialIcons::icon("share", fg, 22));
}

} // namespace PartyRecordsView
