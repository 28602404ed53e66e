#pragma once

// The table screens of the record reports: one wide table of the records a report shows, its
// summary band and the CSV/PDF export. Pushed by a report with a snapshot of what it shows;
// they load nothing and keep no state of their own.

#include "export/export_text.h"
#include "reports/record_report_table.h"
#include "utils/json_utils.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class QTableView;

// The ten values a sales, returns or total sales report hands its table screen, in order.
struct CustomerReportTableValues {
    QList<Json> records;
    QList<Json> customers;
    QList<Json> products;
    double totalQuantity = 0;
    double totalAmount = 0;
    std::optional<QString> selectedProduct;
    std::optional<qint64> selectedCustomerId;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    QList<Customer> customerModels;
};

// The same from the purchase report.
struct SupplierReportTableValues {
    QList<Json> records;
    QList<Json> suppliers;
    QList<Json> products;
    double totalQuantity = 0;
    double totalAmount = 0;
    std::optional<QString> selectedProduct;
    std::optional<qint64> selectedSupplierId;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    QList<Supplier> supplierModels;
};

// One row per record; each cell's text as DisplayRole, its look under the roles below.
class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { ToneRole = Qt::UserRole + 1, BoldRole, BadgeRole };

    ReportTableModel(std::shared_ptr<const RecordReportTable> table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QColor toneColour(RecordReportTable::Tone tone);

private:
    std::shared_ptr<const RecordReportTable> _table;
    QStringList _columns;
};

// Paints the kind badges, the bold coloured figures and the light grey row under the pointer.
class ReportTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ReportTableScreen : public QWidget {
    Q_OBJECT
public:
    const RecordReportTable &table() const { return *_table; }
    QTableView *tableView() const { return _view; }
    ReportTableModel *model() const { return _model; }

    // The export service's options for the CSV text under the table's base name.
    QCoro::Task<> exportToCSV();
    // The CSV text of the table, as the user's name is now.
    ExportText textForExport() const;
    static QString formatNumber(const Json &value) { return RecordReportTable::formatNumber(value); }
    static QString formatDate(const QDate &date) { return RecordReportTable::formatDate(date); }

protected:
    ReportTableScreen(RecordReportTable::Kind kind, ReportTableData data, Clock clock, QWidget *parent);

private:
    void _build();

    std::shared_ptr<const RecordReportTable> _table;
    const Clock _clock;
    ReportTableModel *_model = nullptr;
    QTableView *_view = nullptr;
};

class SalesTableScreen : public ReportTableScreen {
    Q_OBJECT
public:
    explicit SalesTableScreen(CustomerReportTableValues values, Clock clock = systemClock(), QWidget *parent = nullptr);
};

class ReturnsTableScreen : public ReportTableScreen {
    Q_OBJECT
public:
    explicit ReturnsTableScreen(CustomerReportTableValues values, Clock clock = systemClock(), QWidget *parent = nullptr);
};

class PurchaseTableScreen : public ReportTableScreen {
    Q_OBJECT
public:
    explicit PurchaseTableScreen(SupplierReportTableValues values, Clock clock = systemClock(), QWidget *parent = nullptr);
};

class TotalSalesTableScreen : public ReportTableScreen {
    Q_OBJECT
public:
    explicit TotalSalesTableScreen(CustomerReportTableValues values, Clock clock = systemClock(),
                                   QWidget *parent = nullptr);
};
