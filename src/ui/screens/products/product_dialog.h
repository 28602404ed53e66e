#pragma once

#include "models/records/party.h"
#include "models/records/product.h"
#include "utils/json_utils.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/fields/record_form_save.h"

#include <QPointer>

#include <QCoroTask>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class TextFormFieldWithCounter;
class UnreadListsBar;
class ValidatedLineField;

// Reads the suppliers a product form offers when its screen could not read them
// (ProductDialog::readSuppliersFirst); empty when the screen's list is whole.
using SupplierListRead = std::function<QCoro::Task<QList<Supplier>>()>;

// The form in which a product is added or changed: its name (at most 30 visual units), its
// supplier among the workspace's suppliers, its stock and unit, and a description of at most
// 200 on two lines. "保存" checks the name and the stock and closes with {"name", "description",
// "stock", "unit", "supplierId"} (and "id" when editing), after the save it was given has gone
// through (RecordFormSave: a failed save keeps it open as typed); "取消", Escape or a press
// outside close it with no result. An edit's stock shows as the lists show it; left as
// prefilled, it comes back as the stored value, bit for bit and unchecked.
//
// Editing a product whose supplier is not among the suppliers shows that the supplier was
// deleted and leaves the choice empty until the user picks one.
class ProductDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int kNameMaxLength = 30;
    static constexpr int kDescriptionMaxLength = 200;

    ProductDialog(QWidget *context, std::optional<Product> product, QList<Supplier> suppliers);

    const std::optional<Json> &result() const { return _result; }
    // The result map of the fields as they stand, or none (the messages shown) when the name
    // or the stock is refused.
    std::optional<Json> save();
    // The stock check: "请输入库存", "请输入有效数字" (also for a value that is not finite) or
    // "库存不能为负数"; none for a stock that is accepted.
    static std::optional<QString> checkStock(const QString &text);

    TextFormFieldWithCounter *nameField() const { return _nameController; }
    TextFormFieldWithCounter *descriptionField() const { return _descriptionController; }
    ValidatedLineField *stockField() const { return _stockController; }
    QComboBox *supplierBox() const { return _supplierBox; }
    QComboBox *unitBox() const { return _unitBox; }
    // The warning of a deleted supplier; hidden when there is none.
    QLabel *deletedSupplierWarning() const { return _warningText; }

    // Shows the dialog over the window of `context` and waits for it: the result, or none. With
    // a `save`, the dialog runs it on "保存" and stays open until it went through. With
    // `readSuppliers`, the suppliers it was given are not whole: readSuppliersFirst.
    static QCoro::Task<std::optional<Json>> showAndWait(QWidget *context, std::optional<Product> product,
                                                        QList<Supplier> suppliers, RecordSave save = {},
                                                        SupplierListRead readSuppliers = {});

    // For suppliers the screen could not read: the form reads them itself with `read`
    // (UnreadListsBar), its supplier choice and "保存" off until they came (a save then would
    // move the product to no supplier); then it offers them and, for an edit, chooses the
    // product's supplier as if opened with them. Meanwhile that supplier is not called deleted.
    void readSuppliersFirst(SupplierListRead read);
    bool suppliersUnread() const;

    bool isSaving() const { return _saving.isSaving(); }
    // While a save is on its way the dialog only closes accepted.
    void done(int result) override;

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    // The whole form, not the visible part of its scroll area: it scrolls only on a short window.
    int contentHeightFor(int width) const override;

private:
    void _build();
    void _prefill();
    void _fillSuppliers();
    // The product's supplier among the suppliers, or the warning that it was deleted.
    void _prefillSupplier();
    void _takeSuppliers(QList<Supplier> suppliers);
    void _onSave();

    std::optional<Product> _product;
    QList<Supplier> _suppliers;
    std::optional<QString> _deletedSupplierMessage;
    QString _stockPrefill;
    std::optional<Json> _result;

    TextFormFieldWithCounter *_nameController = nullptr;
    TextFormFieldWithCounter *_descriptionController = nullptr;
    ValidatedLineField *_stockController = nullptr;
    QComboBox *_supplierBox = nullptr;
    QComboBox *_unitBox = nullptr;
    QWidget *_warningBox = nullptr;
    QWidget *_heading = nullptr;
    QWidget *_form = nullptr;
    QWidget *_actions = nullptr;
    QLabel *_warningText = nullptr;
    QPushButton *_saveButton = nullptr;
    QPointer<UnreadListsBar> _listsBar; // holds the form off while the suppliers are not read
    RecordFormSave _saving;
};
