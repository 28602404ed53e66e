#pragma once

// The record reports "销售统计", "退货统计" and "采购统计": one kind of record of the whole
// workspace, newest or oldest first, narrowed by product, party (customer or supplier) and a day
// range, with the totals of what is shown and a table view that exports it. One screen, told
// what differs by its variant.

#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/stock_record.h"
#include "reports/record_report.h"
#include "screens/reports/report_screen.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <QCoroTask>

#include <memory>


// What one record report is: its page, texts, colours, reads and sign rules.
struct RecordReportVariant {
    enum class Kind { sales, returns, purchases };

    Kind kind;
    ReportLook look;
    QString unknownParty; // "未知客户"
    QString amountLabel;  // "总售价: ¥" (sales and returns)
    const StockRecordKeys *keys;

    bool isPurchases() const { return kind == Kind::purchases; }

    static const RecordReportVariant &sales();
    static const RecordReportVariant &returns();
    static const RecordReportVariant &purchases();
};

// One card per shown record; each line's text under the roles below.
class RecordReportCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        DateRole = Qt::UserRole + 1, // the date as stored, "未知日期" without a readable one
        AmountRole,                  // "¥ 12.50"; purchases "-¥100.00" / "+¥40.00"
        AmountColourRole,            // QColor
        KindRole,                    // purchases: "采购" / "退货"; else empty
        KindColourRole,              // QColor of the tag and the quantity
        ProductRole,
        QuantityRole, // "3", purchases "+5" / "-2"
        UnitRole,     // "袋"; "公斤" for a product that has gone
        PartyRole,    // "客户: 张三", "供应商: 未知供应商"
        NoteRole,     // empty without a note
    };

    RecordReportCardModel(const RecordReportVariant &variant, QObject *parent = nullptr);
    void setRecords(QList<StockRecord> records, std::shared_ptr<const RecordReport::Lookups> lookups);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const RecordReportVariant &_variant;
    QList<StockRecord> _records;
    std::shared_ptr<const RecordReport::Lookups> _lookups;
};

// Paints one record card per row.
class RecordReportCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class RecordReportScreen : public ReportScreen {
    Q_OBJECT
public:
    ~RecordReportScreen() override;

    const RecordReportVariant &variant() const { return _variant; }

    void calculateTotals(const QList<StockRecord> &records);
    void navigateToTableView() override;

    // State, as tests and the views read it.
    const QList<StockRecord> &allRecords() const { return _allRecords; }
    const QList<StockRecord> &filteredRecords() const { return _filteredRecords; }
    double totalQuantity() const { return _totalQuantity; }
    double totalAmount() const { return _totalAmount; }
    RecordReportCardModel *cards() const { return _cards; }

protected:
    RecordReportScreen(const RecordReportVariant &variant, ListScreenOpener opener, Clock clock, QWidget *parent);

    QCoro::Task<std::function<void()>> _read(bool descending) override;
    void _filterLoaded() override;
    void _showAll() override;
    bool _anyLoaded() const override { return !_allRecords.isEmpty(); }
    bool _anyShown() const override { return !_filteredRecords.isEmpty(); }
    void _fillSummary(const ReportSummaryCard &card) override;

private:
    struct Repositories;

    const RecordReportVariant &_variant;
    std::shared_ptr<Repositories> _repos;
    QList<StockRecord> _allRecords;
    QList<StockRecord> _filteredRecords;
    std::shared_ptr<const RecordReport::Lookups> _lookups;
    double _totalQuantity = 0;
    double _totalAmount = 0;
    RecordReportCardModel *_cards = nullptr;
};

class SalesReportScreen : public RecordReportScreen {
    Q_OBJECT
public:
    explicit SalesReportScreen(QWidget *parent = nullptr);
    SalesReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent = nullptr);
    QCoro::Task<> showCustomerSelectionDialog() { return showPartySelectionDialog(); }
};

class ReturnsReportScreen : public RecordReportScreen {
    Q_OBJECT
public:
    explicit ReturnsReportScreen(QWidget *parent = nullptr);
    ReturnsReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent = nullptr);
    QCoro::Task<> showCustomerSelectionDialog() { return showPartySelectionDialog(); }
};

class PurchaseReportScreen : public RecordReportScreen {
    Q_OBJECT
public:
    explicit PurchaseReportScreen(QWidget *parent = nullptr);
    PurchaseReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent = nullptr);
    QCoro::Task<> showSupplierSelectionDialog() { return showPartySelectionDialog(); }
};
