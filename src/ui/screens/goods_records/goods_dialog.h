#pragma once

#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/stock_record.h"
#include "screens/goods_records/unit_price_calculator_dialog.h"
#include "styling/material_colors.h"
#include "utils/json_utils.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/fields/record_form_save.h"
#include "widgets/pickers/searchable_dropdown_item.h"

#include <QDate>
#include <QList>
#include <QPointer>

#include <QCoroTask>

#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class SearchableDropdownFormField;
class TextFormFieldWithCounter;
class UnreadListsBar;
class ValidatedLineField;

// The lists a goods form picks from.
struct GoodsPickLists {
    QList<Product> products;
    QList<Customer> customers;
    QList<Supplier> suppliers;
};
// Reads the lists of a goods form that its screen could not read (GoodsDialog::readListsFirst);
// empty when the screen's lists are whole.
using GoodsListsRead = std::function<QCoro::Task<GoodsPickLists>()>;
// The entries of an edit that another member's change refused (see RecordListScreen::editKeepingRefused).
using GoodsEntries = RefusedEntries<StockRecord>;

// The form in which a goods record (a quantity of one product with a customer, a date, a
// total and a note) is added or changed. It holds the parts the sale and return dialogs share:
// the supplier filter that narrows the product picker, the product and customer pickers with
// the warnings about a product or customer that is gone, the quantity and unit-price fields
// with their unit captions, the total, the unit-price calculator, the date field, the note,
// and "保存" / "取消".
//
// It reads nothing from storage: the screen hands it the products, customers and suppliers it
// loaded, and the record to edit (or, for lists it could not read, its read of them:
// readListsFirst). Fields are checked only when "保存" is pressed, each failing
// one showing its message under it until the next press; the dialog then stays open with every
// entry as it was. A saved dialog closes accepted with `result()`: exactly six keys, product,
// quantity, customer, date, total and note, under the record kind's names. Escape, "取消" or a
// press outside close it with no result.
//
// An edit shows the stored figures as the lists do (15 significant digits, a residue as 0) and
// checks only what the user changed: a quantity and unit price left as prefilled come back as
// the stored quantity and total, bit for bit, whatever their sign or digits, and a date not
// picked comes back as the stored text (null when none was stored); a stored date that names no
// day shows as stored ("日期未知" when missing), never as today's.
class GoodsDialog : public OverlayDialog {
    Q_OBJECT
public:
    // What tells one goods dialog from another.
    struct Kind {
        QString addTitle;        // "添加销售"
        QString editTitle;       // "编辑销售"
        QString totalCaption;    // "总售价:"
        const char *totalTone;   // the total box: "green" or "red"
        QString dateLabel;       // "销售日期"
        const StockRecordKeys *keys;
        // Product entries with their stock and unit ("尿素 (12 袋)"), or the name alone.
        bool entriesWithStock = false;
        UnitPriceCalculatorDialog::Texts calculatorTexts{};
        // A purchase: the supplier is the record's party, chosen first and required, in place
        // of the supplier filter and the customer picker; a hint on the quantity's sign; the
        // total signed ("-¥120.00"); the prefilled unit price never negative; and a product
        // that is not the chosen supplier's own refused at save in a "保存失败" alert.
        bool supplierFirst = false;
        QString unitPriceLabel = QStringLiteral("单价");
        QString unitPriceEmpty = QStringLiteral("请输入单价");
        QString unitPriceNegative = QStringLiteral("单价不能为负数");
    };

    // The entered fields; none until "保存" passed every check.
    const std::optional<Json> &result() const { return _result; }
    bool isEditing() const { return _record.has_value(); }
    QDate selectedDate() const { return _selectedDate; }
    std::optional<QString> selectedProduct() const { return _selectedProduct; }
    std::optional<qint64> selectedSupplier() const { return _selectedSupplier; }
    std::optional<qint64> selectedCustomer() const { return _selectedCustomer; }
    double total() const { return _total; }

    // Shows `dialog` over its window and waits until it closes: its result, or none. With a
    // `save`, the dialog runs it on "保存" and stays open until it went through (RecordFormSave).
    // The dialog is deleted afterwards.
    // With `entries`, the user's entries of a refused save are put back first (restoreEntries).
    // With `readLists`, the lists it was given are not whole: readListsFirst.
    static QCoro::Task<std::optional<Json>> showAndWait(GoodsDialog *dialog, RecordSave save = {},
                                                        std::optional<GoodsEntries> entries = std::nullopt,
                                                        GoodsListsRead readLists = {});

    // For lists the screen could not read: the form reads them itself with `read` (UnreadListsBar),
    // its pickers and "保存" off until they came; then it fills its pickers and, for an edit,
    // chooses the record's product and party as if opened with them. Meanwhile an edited
    // record's product or party is not called gone: that is not known.
    void readListsFirst(GoodsListsRead read);

    // Puts back each field whose entry differs from what this form showed of `entries.before`
    // (the user changed it there), over the record this form was opened with, and marks it
    // (the property "restored"); a note above the fields says so. Fields the user left alone
    // keep the reloaded record's values.
    void restoreEntries(const GoodsEntries &entries);

    bool isSaving() const { return _saving.isSaving(); }
    // While a save is on its way the dialog only closes accepted.
    void done(int result) override;

protected:
    GoodsDialog(QWidget *context, Kind kind, QList<Product> products, QList<Customer> customers,
                QList<Supplier> suppliers, std::optional<StockRecord> record, const Clock &clock);

    // The quantity check; by default a number above 0, with no stock rule.
    virtual std::optional<QString> quantityError(const QString &text) const;
    // Called after the selected product was chosen or dropped (not at the prefill).
    virtual void selectedProductChanged() {}

    const QList<Product> &products() const { return _products; }
    const std::optional<StockRecord> &record() const { return _record; }
    // The product of that name in the list handed in; null when there is none.
    const Product *findProduct(const QString &name) const;

    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    void _prefill(const StockRecord &record);
    // The record's product, party and (for a sale or return) supplier filter, among the lists.
    void _prefillChoices(const StockRecord &record);
    void _takeLists(GoodsPickLists lists);
    void _fillSupplierFilter();
    void _build();
    QWidget *_buildNumberRow(QWidget *parent);
    QWidget *_buildTotalBox(QWidget *parent);

    SearchableDropdownItems _productItems() const;
    QString _unitText() const;
    void _chooseProduct(const QString &name);
    void _chooseSupplier(std::optional<qint64> supplierId);
    void _chooseCustomer(qint64 customerId);
    void _showSelection();
    QString _totalText() const;
    void _calculateTotalPrice();
    QCoro::Task<> _showPriceCalculator(QString unit);
    QCoro::Task<> _selectDate();
    // Whether the quantity or the unit price differs from what the prefill put there (always
    // when adding): the two, with the total worked out of them, then follow the typed rule.
    bool _figuresChanged() const;
    // Whether the field shows the edited record's stored date as it stands: a date that is
    // missing or names no day, which the user has not replaced by picking one.
    bool _dateShownAsStored() const;
    QString _dateText() const;
    void _save();

    Kind _kind;
    QList<Product> _products;
    QList<Customer> _customers;
    QList<Supplier> _suppliers;
    std::optional<StockRecord> _record;

    QDate _selectedDate;
    // An edit's stored date and whether the user picked another day; until then the record
    // keeps its own date text, whatever its form.
    std::optional<QString> _storedDate;
    bool _datePicked = false;
    std::optional<qint64> _selectedSupplier;
    std::optional<QString> _selectedProduct;
    std::optional<qint64> _selectedCustomer;
    double _total = 0;
    std::optional<QString> _missingProduct;
    std::optional<QString> _missingParty; // a customer, or the supplier of a purchase
    QString _quantityPrefill;
    QString _unitPricePrefill;
    QString _notePrefill;
    std::optional<Json> _result;

    QLabel *_title = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
    QWidget *_actions = nullptr;
    QComboBox *_supplierFilter = nullptr;           // none with supplierFirst
    SearchableDropdownFormField *_supplierPicker = nullptr; // supplierFirst only
    QFrame *_restoredBox = nullptr;
    QFrame *_missingProductBox = nullptr;
    SearchableDropdownFormField *_productPicker = nullptr;
    QFrame *_missingPartyBox = nullptr;
    SearchableDropdownFormField *_customerPicker = nullptr; // none with supplierFirst
    ValidatedLineField *_quantity = nullptr;
    ValidatedLineField *_unitPrice = nullptr;
    QLabel *_quantityUnit = nullptr;
    QLabel *_unitPriceUnit = nullptr;
    QLabel *_totalAmount = nullptr;
    QPushButton *_calculatorButton = nullptr;
    QPushButton *_dateField = nullptr;
    TextFormFieldWithCounter *_note = nullptr;
    QPushButton *_saveButton = nullptr;
    QPushButton *_cancelButton = nullptr;
    QPointer<UnreadListsBar> _listsBar; // holds the form off while the lists are not whole
    RecordFormSave _saving;
};
