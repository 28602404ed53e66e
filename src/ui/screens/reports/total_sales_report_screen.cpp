#include "screens/reports/total_sales_report_screen.h"

#include "app/dialog_waiter.h"
#include "app/navigator.h"
#include "app/page_guard.h"
#include "app/snack_bar_extension.h"
#include "models/api_error.h"
#include "repositories/customer_repository.h"
#include "repositories/product_repository.h"
#include "repositories/return_repository.h"
#include "repositories/sale_repository.h"
#include "screens/reports/report_table_screen.h"
#include "services/preferences.h"
#include "utils/detached.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"
#include "utils/record_day.h"
#include "utils/statement_rows.h"
#include "utils/when_all.h"
#include "widgets/filter_strip.h"
#include "widgets/footer_widget.h"
#include "widgets/list_page_parts.h"
#include "widgets/material_colors.h"
#include "widgets/page_app_bar.h"
#include "widgets/painted_icons.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/report_filter_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kPageSize = 10000;
const QDate kEarliestDay(2020, 1, 1);
const QColor kAccent = MaterialColors::purple.primary();

enum Page { spinnerPage, listPage, emptyPage };

QString textOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return it->is_string() ? JsonUtils::toQString(it->get<std::string>()) : JsonUtils::textForm(*it);
}

QToolButton *appBarButton(const QIcon &icon, const QString &toolTip, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *plainLabel(const QString &name, const QString &style, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

// --- cards ------------------------------------------------------------------------------------

TotalSalesCardModel::TotalSalesCardModel(QObject *parent) : QAbstractListModel(parent) {}

void TotalSalesCardModel::setRecords(QList<Json> records, const QList<Customer> &customers,
                                     const QList<Product> &products) {
    beginResetModel();
    _records = std::move(records);
    _customerNames.clear();
    for (const Customer &c : customers)
        if (!_customerNames.contains(c.id))
            _customerNames.insert(c.id, c.name);
    _units.clear();
    for (const Product &p : products)
        if (!_units.contains(p.name))
            _units.insert(p.name, p.unit.displayText());
    endResetModel();
}

int TotalSalesCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_records.size()); }

QString TotalSalesCardModel::signedQuantity(const Json &record) {
    const double q = StatementRows::numberValue(record.value("quantity", Json()));
    const bool minus = TotalSalesReport::isSale(record) || q < 0;
    return (minus ? QStringLiteral("-") : QStringLiteral("+")) + formatQuantity(std::abs(q));
}

QVariant TotalSalesCardModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _records.size())
        return {};
    const Json &r = _records.at(index.row());
    const bool sale = TotalSalesReport::isSale(r);
    switch (role) {
    case Qt::DisplayRole:
    case ProductRole: return textOf(r, "productName");
    case DateRole: {
        const std::optional<QString> date = TotalSalesReport::dateText(r);
        return date && recordDay(*date) ? *date : QStringLiteral("未知日期");
    }
    case KindRole: return sale ? QStringLiteral("销售") : QStringLiteral("退货");
    case SaleRole: return sale;
    case AmountRole: {
        const Json &total = r.value("totalPrice", Json());
        const MoneyUtils::Amount amount = total.is_null() ? MoneyUtils::Amount() : StatementRows::numberValue(total);
        return (sale ? QStringLiteral("+¥") : QStringLiteral("-¥")) + MoneyUtils::formatMoneyValue(amount);
    }
    case QuantityRole: {
        const auto unit = _units.constFind(textOf(r, "productName"));
        return signedQuantity(r) + QLatin1Char(' ') + (unit == _units.constEnd() ? QStringLiteral("公斤") : *unit);
    }
    case CustomerRole: {
        const std::optional<qint64> id = JsonUtils::integerValue<qint64>(r.value("customerId", Json()));
        const auto name = id ? _customerNames.constFind(*id) : _customerNames.constEnd();
        return name == _customerNames.constEnd() ? QStringLiteral("未知客户") : *name;
    }
    case NoteRole: return textOf(r, "note");
    }
    return {};
}

void TotalSalesCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(12, 5, -12, -5);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    painter->fillPath(shape, Qt::white);
    painter->setPen(QColor(0xE0, 0xE0, 0xE0));
    painter->drawPath(shape);

    const bool sale = index.data(TotalSalesCardModel::SaleRole).toBool();
    const MaterialSwatch tone = sale ? MaterialColors::green : MaterialColors::red;
    const QRect inner = card.toRect().adjusted(14, 10, -14, -10);
    QFont base = option.font;
    base.setPixelSize(14);
    QFont bold = base;
    bold.setBold(true);
    QFont small = base;
    small.setPixelSize(12);
    int y = inner.top();

    // Date, kind badge and amount.
    painter->setFont(base);
    painter->setPen(QColor(0x75, 0x75, 0x75));
    const QString date = index.data(TotalSalesCardModel::DateRole).toString();
    const int dateWidth = QFontMetrics(base).horizontalAdvance(date);
    painter->drawText(QRect(inner.left(), y, dateWidth + 2, 22), Qt::AlignVCenter, date);
    const QString kind = index.data(TotalSalesCardModel::KindRole).toString();
    painter->setFont(small);
    const QRectF badge(inner.left() + dateWidth + 10, y + 1, QFontMetrics(small).horizontalAdvance(kind) + 14, 20);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 10, 10);
    painter->fillPath(badgePath, tone.shade(50));
    painter->setPen(tone.shade(500));
    painter->drawPath(badgePath);
    painter->setPen(tone.shade(700));
    painter->drawText(badge, Qt::AlignCenter, kind);
    painter->setFont(bold);
    painter->setPen(tone.shade(700));
    painter->drawText(QRect(inner.left(), y, inner.width(), 22), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(TotalSalesCardModel::AmountRole).toString());
    y += 28;

    // Product.
    painter->setPen(QColor(0x21, 0x21, 0x21));
    painter->drawText(QRect(inner.left(), y, inner.width(), 22), Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(index.data(TotalSalesCardModel::ProductRole).toString(), Qt::ElideRight,
                                                    inner.width()));
    y += 26;

    // Quantity and customer.
    int x = inner.left();
    PaintedIcons::inventory(QColor(0x75, 0x75, 0x75), 16).paint(painter, QRect(x, y + 3, 16, 16));
    x += 20;
    painter->setFont(base);
    painter->setPen(QColor(0x61, 0x61, 0x61));
    const QString quantityLabel = QStringLiteral("数量: ");
    painter->drawText(QRect(x, y, 200, 22), Qt::AlignVCenter, quantityLabel);
    x += QFontMetrics(base).horizontalAdvance(quantityLabel);
    painter->setFont(bold);
    painter->setPen(tone.shade(800));
    const QString quantity = index.data(TotalSalesCardModel::QuantityRole).toString();
    painter->drawText(QRect(x, y, 400, 22), Qt::AlignVCenter, quantity);
    x += QFontMetrics(bold).horizontalAdvance(quantity) + 18;
    PaintedIcons::person(QColor(0x75, 0x75, 0x75), 16).paint(painter, QRect(x, y + 3, 16, 16));
    x += 20;
    painter->setFont(base);
    painter->setPen(QColor(0x61, 0x61, 0x61));
    painter->drawText(QRect(x, y, qMax(0, inner.right() - x), 22), Qt::AlignVCenter,
                      QFontMetrics(base).elidedText(QStringLiteral("客户: ") +
                                                        index.data(TotalSalesCardModel::CustomerRole).toString(),
                                                    Qt::ElideRight, qMax(0, inner.right() - x)));
    y += 26;

    // Note.
    const QString note = index.data(TotalSalesCardModel::NoteRole).toString();
    if (!note.isEmpty()) {
        const QString label = QStringLiteral("备注: ");
        painter->setPen(MaterialColors::purple.shade(500));
        painter->drawText(QRect(inner.left(), y, 200, 22), Qt::AlignVCenter, label);
        const int left = inner.left() + QFontMetrics(base).horizontalAdvance(label);
        painter->setPen(QColor(0x61, 0x61, 0x61));
        QString oneLine = note;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter->drawText(QRect(left, y, qMax(0, inner.right() - left), 22), Qt::AlignVCenter,
                          QFontMetrics(base).elidedText(oneLine, Qt::ElideRight, qMax(0, inner.right() - left)));
    }
    painter->restore();
}

QSize TotalSalesCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const bool note = !index.data(TotalSalesCardModel::NoteRole).toString().isEmpty();
    return {option.rect.width(), note ? 140 : 114};
}

// --- screen -----------------------------------------------------------------------------------

struct TotalSalesReportScreen::Repositories {
    SaleRepository sales;
    ReturnRepository returns;
    CustomerRepository customers;
    ProductRepository products;
};

TotalSalesReportScreen::TotalSalesReportScreen(QWidget *parent)
    : TotalSalesReportScreen(ListScreenOpener::standard(), systemClock(), parent) {}

TotalSalesReportScreen::TotalSalesReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent)
    : QWidget(parent), _opener(std::move(opener)), _clock(std::move(clock)), _repos(std::make_shared<Repositories>()) {
    _build();
    // The stored order is read before the first load sorts anything.
    _loadSortPreference();
    _refresh();
    detached(_fetchData(), QStringLiteral("加载数据失败: "));
}

TotalSalesReportScreen::~TotalSalesReportScreen() = default;

void TotalSalesReportScreen::_build() {
    setObjectName(QStringLiteral("totalSalesReportScreen"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(QStringLiteral("销售汇总"), this);
    auto *table = appBarButton(PaintedIcons::gridRounded(QColor(0x42, 0x42, 0x42), 24), QStringLiteral("表格视图"),
                               QStringLiteral("tableViewButton"), bar);
    auto *more = appBarButton(PaintedIcons::tune(QColor(0x42, 0x42, 0x42), 24), QStringLiteral("更多选项"),
                              QStringLiteral("moreOptionsButton"), bar);
    connect(table, &QToolButton::clicked, this, &TotalSalesReportScreen::_navigateToTableView);
    connect(more, &QToolButton::clicked, this,
            [this] { detached(_showFilterOptions(), QStringLiteral("打开筛选失败: ")); });
    bar->addTrailingWidget(table);
    bar->addTrailingWidget(more);
    layout->addWidget(bar);

    _strip = new FilterStrip(MaterialColors::purple.shade(50), kAccent, this);
    connect(_strip, &FilterStrip::clearAllRequested, this, &TotalSalesReportScreen::_resetFilters);
    layout->addWidget(_strip);

    auto *summaryHolder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(summaryHolder);
    holderLayout->setContentsMargins(12, 10, 12, 4);
    auto *summary = new QFrame(summaryHolder);
    summary->setObjectName(QStringLiteral("summaryCard"));
    summary->setStyleSheet(QStringLiteral("#summaryCard { background: %1; border-radius: 10px; }")
                               .arg(MaterialColors::purple.shade(50).name()));
    auto *card = new QVBoxLayout(summary);
    card->setContentsMargins(16, 12, 16, 12);
    card->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("统计信息"), summary);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; color: %1;")
                             .arg(MaterialColors::purple.shade(700).name()));
    card->addWidget(title);
    const QString figure = QStringLiteral("font-size: 14px; color: #212121;");
    _count = plainLabel(QStringLiteral("summaryCount"), figure, summary);
    _quantity = plainLabel(QStringLiteral("summaryQuantity"), figure, summary);
    _amount = plainLabel(QStringLiteral("summaryAmount"), figure + QStringLiteral(" font-weight: 700;"), summary);
    _average = plainLabel(QStringLiteral("summaryAverage"), figure, summary);
    for (auto [left, right] : {std::pair{_count, _quantity}, {_amount, _average}}) {
        auto *row = new QHBoxLayout();
        row->addWidget(left);
        row->addStretch(1);
        row->addWidget(right);
        card->addLayout(row);
    }
    holderLayout->addWidget(summary);
    _summary = summaryHolder;
    layout->addWidget(summaryHolder);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 8);
    auto *headerIcon = new QLabel(header);
    headerIcon->setPixmap(PaintedIcons::receiptLong(MaterialColors::purple.shade(500), 22).pixmap(22, 22));
    auto *heading = new QLabel(QStringLiteral("销售与退货综合记录"), header);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;")
                               .arg(MaterialColors::purple.shade(700).name()));
    _sortText = plainLabel(QStringLiteral("sortText"), QStringLiteral("color: #616161;"), header);
    _sortIcon = new QLabel(header);
    headerRow->addWidget(headerIcon);
    headerRow->addWidget(heading);
    headerRow->addStretch(1);
    headerRow->addWidget(_sortText);
    headerRow->addWidget(_sortIcon);
    layout->addWidget(header);
    layout->addWidget(makeThinDivider(this));

    _content = new QStackedWidget(this);
    _content->setObjectName(QStringLiteral("content"));
    _content->addWidget(makeSpinnerPage(kAccent, _content));

    _cards = new TotalSalesCardModel(this);
    _list = new QListView(_content);
    _list->setObjectName(QStringLiteral("recordList"));
    _list->setModel(_cards);
    _list->setItemDelegate(new TotalSalesCardDelegate(_list));
    setUpCardList(_list);
    _content->addWidget(_list);

    auto *empty = new QWidget(_content);
    empty->setObjectName(QStringLiteral("emptyState"));
    const EmptyStateParts emptyParts = makeEmptyStateBody(empty, PaintedIcons::receiptLong(MaterialColors::grey.shade(400), 72));
    _emptyTitle = emptyParts.title;
    _emptyHint = emptyParts.hint;
    _emptyClear = new QPushButton(PaintedIcons::clear(Qt::white, 18), QStringLiteral("清除筛选条件"), empty);
    _emptyClear->setObjectName(QStringLiteral("emptyClearButton"));
    _emptyClear->setCursor(Qt::PointingHandCursor);
    _emptyClear->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                              " padding: 8px 16px; }")
                                   .arg(kAccent.name()));
    connect(_emptyClear, &QPushButton::clicked, this, &TotalSalesReportScreen::_resetFilters);
    emptyParts.layout->addSpacing(8);
    emptyParts.layout->addWidget(_emptyClear, 0, Qt::AlignCenter);
    emptyParts.layout->addStretch(1);
    _content->addWidget(empty);
    layout->addWidget(_content, 1);

    _pull = new PullToRefresh(this, kAccent);
    _pull->watch(_list);
    connect(_pull, &PullToRefresh::refreshRequested, this,
            [this] { detached(_load(true), QStringLiteral("加载数据失败: ")); });

    layout->addWidget(new FooterWidget(this));
}

// --- loading ----------------------------------------------------------------------------------

QCoro::Task<> TotalSalesReportScreen::_fetchData() { co_await _load(false); }

QCoro::Task<> TotalSalesReportScreen::_load(bool isRefresh) {
    const PageGuard self(this);
    const quint64 load = _loads.start();
    if (isRefresh) {
        _refreshLoad = load;
        _pull->setRefreshing(true);
    }
    _isLoading = true;
    _refresh();
    const bool descending = _isDescending;
    // The reads keep their repositories alive themselves: the screen may close meanwhile.
    const std::shared_ptr<Repositories> repos = _repos;
    std::optional<QString> failure;
    QList<Json> combined;
    QList<Customer> customers;
    QList<Product> products;
    try {
        auto salesPage = [repos](int page) { return repos->sales.getSales(page, kPageSize); };
        auto returnsPage = [repos](int page) { return repos->returns.getReturns(page, kPageSize); };
        auto productsPage = [repos](int page) { return repos->products.getProducts(page, kPageSize); };
        auto [sales, returns, allCustomers, allProducts] =
            co_await whenAll(readAllPages(salesPage, kPageSize), readAllPages(returnsPage, kPageSize),
                             repos->customers.getAllCustomers(), readAllPages(productsPage, kPageSize));
        combined = TotalSalesReport::combine(sales.items, returns.items);
        TotalSalesReport::sortByDate(combined, descending);
        customers = std::move(allCustomers);
        products = std::move(allProducts.items);
    } catch (const ApiError &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (_refreshLoad == load) {
        _refreshLoad = 0;
        _pull->setRefreshing(false);
    }
    // Overtaken by a later load: dropped whole.
    if (!_loads.isCurrent(load)) {
        emit loadingEnded();
        co_return;
    }
    _isLoading = false;
    if (failure) {
        _refresh();
        showErrorSnackBar(this, QStringLiteral("加载数据失败: ") + *failure);
    } else {
        _combinedRecords = std::move(combined);
        _customers = std::move(customers);
        _products = std::move(products);
        _applyFilters();
    }
    emit loadingEnded();
}

// --- filters and totals -----------------------------------------------------------------------

void TotalSalesReportScreen::_applyFilters() {
    QList<Json> filtered = TotalSalesReport::apply(_combinedRecords, _filters);
    _calculateTotals(filtered);
    _filteredRecords = std::move(filtered);
    _refresh();
}

void TotalSalesReportScreen::_calculateTotals(const QList<Json> &records) {
    const TotalSalesReport::Totals totals = TotalSalesReport::totals(records);
    _netQuantity = totals.netQuantity;
    _netAmount = totals.netAmount;
}

void TotalSalesReportScreen::_resetFilters() {
    _filters = {};
    _filteredRecords = _combinedRecords;
    _calculateTotals(_filteredRecords);
    _refresh();
}

void TotalSalesReportScreen::_loadSortPreference() {
    _isDescending = Preferences::instance().getBool(QString::fromLatin1(kSortPreference)).value_or(true);
}

void TotalSalesReportScreen::_saveSortPreference() {
    Preferences::instance().setBool(QString::fromLatin1(kSortPreference), _isDescending);
}

void TotalSalesReportScreen::_toggleSortOrder() {
    _isDescending = !_isDescending;
    _saveSortPreference();
    _refresh();
    detached(_fetchData(), QStringLiteral("加载数据失败: "));
}

QString TotalSalesReportScreen::_unitOfSelected() const {
    if (!_filters.product)
        return {};
    for (const Product &p : _products)
        if (p.name == *_filters.product)
            return p.unit.displayText();
    return QStringLiteral("公斤");
}

// --- drawing ----------------------------------------------------------------------------------

void TotalSalesReportScreen::_refresh() {
    _refreshStrip();
    _refreshSummary();
    _sortText->setText(QStringLiteral("排序: ") + (_isDescending ? QStringLiteral("最新在前") : QStringLiteral("最早在前")));
    _sortIcon->setPixmap((_isDescending ? PaintedIcons::arrowDownward(kAccent, 18) : PaintedIcons::arrowUpward(kAccent, 18))
                             .pixmap(18, 18));
    _cards->setRecords(_filteredRecords, _customers, _products);
    if (_isLoading && _combinedRecords.isEmpty()) {
        _content->setCurrentIndex(spinnerPage);
    } else if (!_filteredRecords.isEmpty()) {
        _content->setCurrentIndex(listPage);
    } else {
        const bool nothingLoaded = _combinedRecords.isEmpty();
        _emptyTitle->setText(nothingLoaded ? QStringLiteral("暂无交易记录") : QStringLiteral("没有符合条件的记录"));
        _emptyHint->setText(nothingLoaded ? QStringLiteral("添加销售或退货记录后会显示在这里")
                                          : QStringLiteral("请尝试更改筛选条件"));
        _emptyClear->setVisible(!nothingLoaded);
        _content->setCurrentIndex(emptyPage);
    }
}

void TotalSalesReportScreen::_refreshStrip() {
    QList<FilterChip> chips;
    const QPointer<TotalSalesReportScreen> self(this);
    if (_filters.product)
        chips.append(FilterChip{QStringLiteral("产品: ") + *_filters.product, MaterialColors::green.shade(100), [self] {
                          if (!self)
                              return;
                          self->_filters.product.reset();
                          self->_applyFilters();
                      }});
    if (_filters.customerId) {
        QString name = QStringLiteral("未知");
        for (const Customer &c : _customers)
            if (c.id == *_filters.customerId) {
                name = c.name;
                break;
            }
        chips.append(FilterChip{QStringLiteral("客户: ") + name, MaterialColors::orange.shade(100), [self] {
                          if (!self)
                              return;
                          self->_filters.customerId.reset();
                          self->_applyFilters();
                      }});
    }
    if (_filters.startDate || _filters.endDate) {
        const auto day = [](const std::optional<QDate> &d) { return d ? RecordReportTable::formatDate(*d) : QStringLiteral("无限制"); };
        chips.append(FilterChip{QStringLiteral("时间: ") + day(_filters.startDate) + QStringLiteral(" 至 ") + day(_filters.endDate),
                      MaterialColors::purple.shade(100), [self] {
                          if (!self)
                              return;
                          self->_filters.startDate.reset();
                          self->_filters.endDate.reset();
                          self->_applyFilters();
                      }});
    }
    _strip->setChips(std::move(chips));
}

void TotalSalesReportScreen::_refreshSummary() {
    const bool shown = _filters.any() && !_filteredRecords.isEmpty();
    _summary->setVisible(shown);
    if (!shown)
        return;
    const QString unit = _unitOfSelected();
    _count->setText(QStringLiteral("总记录数: ") + QString::number(_filteredRecords.size()));
    _quantity->setText(QStringLiteral("净销量: ") + (_netQuantity >= 0 ? QStringLiteral("+") : QString()) +
                       formatQuantity(_netQuantity) + QLatin1Char(' ') + unit);
    _amount->setText(QStringLiteral("净销售额: ") + StatementRows::signedMoney(_netAmount, true));
    const bool average = _filters.product && roundQuantity(_netQuantity) != 0 && _netAmount != 0;
    _average->setVisible(average);
    _average->setText(average ? QStringLiteral("平均单价: ¥") +
                                    MoneyUtils::formatMoneyValue(std::abs(_netAmount / _netQuantity)) +
                                    QLatin1Char('/') + unit
                              : QString());
}

// --- dialogs ----------------------------------------------------------------------------------

QCoro::Task<> TotalSalesReportScreen::_showFilterOptions() {
    const PageGuard self(this);
    const QList<ReportFilterSheet::Entry> entries{
        {QStringLiteral("productFilterEntry"), PaintedIcons::inventory(MaterialColors::green.shade(500), 24),
         QStringLiteral("按产品筛选"), {}, true},
        {QStringLiteral("customerFilterEntry"), PaintedIcons::person(MaterialColors::orange.shade(500), 24),
         QStringLiteral("按客户筛选"), {}, true},
        {QStringLiteral("dateFilterEntry"), PaintedIcons::calendar(MaterialColors::purple.shade(500), 24),
         QStringLiteral("按日期范围筛选"), {}, true},
        {QStringLiteral("sortEntry"), PaintedIcons::sort(MaterialColors::purple.shade(500), 24),
         QStringLiteral("切换排序顺序"),
         _isDescending ? QStringLiteral("当前: 最新在前") : QStringLiteral("当前: 最早在前"), false},
    };
    QPointer<ReportFilterSheet> sheet = new ReportFilterSheet(this, kAccent, entries, _filters.any());
    sheet->showOverWindow();
    co_await DialogWaiter::finished(sheet);
    const QString chosen = sheet ? sheet->chosen() : QString();
    if (sheet)
        sheet->deleteLater();
    if (!self)
        co_return;
    if (chosen == QLatin1String(ReportFilterSheet::kRefresh))
        detached(_fetchData(), QStringLiteral("加载数据失败: "));
    else if (chosen == QLatin1String("productFilterEntry"))
        co_await _showProductSelectionDialog();
    else if (chosen == QLatin1String("customerFilterEntry"))
        co_await _showCustomerSelectionDialog();
    else if (chosen == QLatin1String("dateFilterEntry"))
        co_await _showDateRangePickerDialog();
    else if (chosen == QLatin1String("sortEntry"))
        _toggleSortOrder();
    else if (chosen == QLatin1String(ReportFilterSheet::kClearAll))
        _resetFilters();
}

QCoro::Task<> TotalSalesReportScreen::_showProductSelectionDialog() {
    const PageGuard self(this);
    QStringList labels{QStringLiteral("所有产品")};
    QList<std::optional<QString>> keys{std::nullopt};
    for (const Product &p : _products) {
        labels << p.name;
        keys << p.name;
    }
    const int start = std::max<qsizetype>(0, keys.indexOf(_filters.product));
    const std::optional<int> picked = co_await _opener.pickWheel(this, {QStringLiteral("选择产品"), labels, start, kAccent});
    if (!self || !picked || *picked < 0 || *picked >= keys.size())
        co_return;
    if (keys.at(*picked) == _filters.product)
        co_return;
    _filters.product = keys.at(*picked);
    _applyFilters();
}

QCoro::Task<> TotalSalesReportScreen::_showCustomerSelectionDialog() {
    const PageGuard self(this);
    QStringList labels{QStringLiteral("所有客户")};
    QList<std::optional<qint64>> keys{std::nullopt};
    for (const Customer &c : _customers) {
        labels << c.name;
        keys << c.id;
    }
    const int start = std::max<qsizetype>(0, keys.indexOf(_filters.customerId));
    const std::optional<int> picked = co_await _opener.pickWheel(this, {QStringLiteral("选择客户"), labels, start, kAccent});
    if (!self || !picked || *picked < 0 || *picked >= keys.size())
        co_return;
    if (keys.at(*picked) == _filters.customerId)
        co_return;
    _filters.customerId = keys.at(*picked);
    _applyFilters();
}

QCoro::Task<> TotalSalesReportScreen::_showDateRangePickerDialog() {
    const PageGuard self(this);
    DateRangeRequest request;
    request.earliest = kEarliestDay;
    request.latest = DayRange::today(_clock);
    if (_filters.startDate && _filters.endDate)
        request.initial = DayRange::custom(_filters.startDate, _filters.endDate);
    request.accent = kAccent;
    request.clock = _clock;
    request.preselectLast30Days = false;
    const std::optional<DayRange> picked = co_await _opener.pickRange(this, request);
    if (!self || !picked)
        co_return;
    _filters.startDate = picked->first();
    _filters.endDate = picked->last();
    _applyFilters();
}

void TotalSalesReportScreen::_navigateToTableView() {
    CustomerReportTableValues values;
    values.records = _filteredRecords;
    for (const Customer &c : _customers)
        values.customers.append(c.toJson());
    for (const Product &p : _products)
        values.products.append(p.toJson());
    values.totalQuantity = _netQuantity;
    values.totalAmount = _netAmount;
    values.selectedProduct = _filters.product;
    values.selectedCustomerId = _filters.customerId;
    values.startDate = _filters.startDate;
    values.endDate = _filters.endDate;
    values.customerModels = _customers;
    auto *page = new TotalSalesTableScreen(std::move(values), _clock);
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(page);
    else
        delete page;
}
