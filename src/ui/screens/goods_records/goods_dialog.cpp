/*
 * Runs the form for adding or editing a goods record, in two layouts: a purchase form led by its
 * supplier, and a customer form where the supplier only filters the products. The chosen product,
 * parties, date and total live in members; a choice changes them and then calls _showSelection(),
 * which writes them to the widgets. Quantity and unit price live in their fields instead. _save()
 * checks the form and builds the result map, and done() lets the saving helper keep the dialog
 * open. Figures and a date the user left alone are saved as stored, not as displayed.
 */
#include "screens/goods_records/goods_dialog.h"

#include "app/page_guard.h"
#include "books/goods_entry_rules.h"
#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/dates/record_day.h"
#include "utils/detached.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "views/records/unread_lists_bar.h"
#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/dialogs/error_dialog.h"
#include "widgets/fields/form_boxes.h"
#include "widgets/fields/record_form_frame.h"
#include "widgets/fields/text_form_field_with_counter.h"
#include "widgets/fields/validated_line_field.h"
#include "widgets/pickers/date_picker_dialog.h"
#include "widgets/pickers/searchable_dropdown_form_field.h"
#include "widgets/tab_chain.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2101, 1, 1);

QColor iconColour() { return MaterialColors::green.primary(); }

} // namespace

GoodsDialog::GoodsDialog(QWidget *context, Kind kind, QList<Product> products, QList<Customer> customers,
                         QList<Supplier> suppliers, std::optional<StockRecord> record, const Clock &clock)
    : OverlayDialog(context, true), _kind(std::move(kind)), _products(std::move(products)),
      _customers(std::move(customers)), _suppliers(std::move(suppliers)), _record(std::move(record)) {
    // An empty clock falls back to the system's. Today in local time is the starting date, which
    // _prefill() replaces when the record has a readable one.
    const auto now = (clock ? clock : systemClock())();
    _selectedDate =
        QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count())
            .date();
    // Prefilling comes before _build() because the widgets are created from the prefilled members,
    // and _showSelection() comes last because it writes to widgets that must exist.
    if (_record)
        _prefill(*_record);
    _build();
    _showSelection();
}

// Finds the first product with exactly this name, or null. The pointer leads into `_products`, so
// it must not be kept across _takeLists(), which replaces the list.
const Product *GoodsDialog::findProduct(const QString &name) const {
    for (const Product &product : _products)
        if (product.name == name)
            return &product;
    return nullptr;
}

// Sorts the record's product and party into chosen or missing. It touches members only, so it can
// run before the widgets exist and again when lists arrive late; the caller shows the outcome with
// _showSelection().
void GoodsDialog::_prefillChoices(const StockRecord &record) {
    if (findProduct(record.productName))
        _selectedProduct = record.productName;
    else
        _missingProduct = record.productName;

    // A purchase's party is its supplier, taken from the purchase and never from the product.
    const QList<Party> &parties = _kind.supplierFirst ? _suppliers : _customers;
    bool listed = false;
    // A party id of 0 counts as no party, like an absent one, so neither is looked up.
    if (record.partyId && *record.partyId != 0) {
        for (const Party &party : parties)
            listed = listed || party.id == *record.partyId;
        if (listed && _kind.supplierFirst)
            _selectedSupplier = *record.partyId;
        else if (listed)
            _selectedCustomer = *record.partyId;
    }
    _missingParty = GoodsEntryRules::missingPartyText(_kind.supplierFirst ? QStringLiteral("供应商") : QStringLiteral("客户"),
                                                      record.partyId, listed);
    // In the customer form the filter starts at the product's supplier. findProduct() cannot give
    // null here, as `_selectedProduct` was set above only after the product was found.
    if (_selectedProduct && !_kind.supplierFirst) {
        const Product *product = findProduct(*_selectedProduct);
        if (product->supplierId && *product->supplierId != 0)
            _selectedSupplier = *product->supplierId;
    }
}

void GoodsDialog::_prefill(const StockRecord &record) {
    _prefillChoices(record);
    // As the lists show it: a server's 0.30000000000000004 reads 0.3 and a residue reads 0.
    _quantityPrefill = JsonUtils::realText(shownQuantity(record.quantity));
    _notePrefill = record.note.value_or(QString());
    // A stored date that does not read as a day is shown as stored; today's date stays only as
    // the picker's starting day.
    _storedDate = record.date;
    if (record.date) {
        if (const std::optional<QDate> day = recordDay(*record.date))
            _selectedDate = *day;
    }
    // Without a total, or with a quantity of 0 to divide by, the price stays empty. A purchase
    // return of -4 for a total of -50 gives 12.5; taking the absolute value also covers a total
    // stored with the opposite sign.
    if (record.quantity != 0 && record.total)
        // A purchase return keeps its sign in the quantity and the total, never in the price.
        _unitPricePrefill = MoneyUtils::formatEditableNumber(_kind.supplierFirst ? std::abs(*record.total / record.quantity)
                                                                                 : *record.total / record.quantity);
    // The stored total as it is, not recomputed from the prefilled price and quantity.
    _total = MoneyUtils::roundToMoney(record.total);
}

// Creates the widgets from top to bottom in display order, then connects them. The connections to
// the filter and the number fields come last, so filling these during the build cannot trigger a
// choice or a recalculation.
void GoodsDialog::_build() {
    setObjectName(QStringLiteral("goodsDialog"));
    const RecordFormFrame frame = makeRecordFormFrame(this, isEditing() ? _kind.editTitle : _kind.addTitle);
    _title = frame.title;
    _scroll = frame.scroll;
    _body = frame.body;
    QVBoxLayout *column = frame.column;

    const auto required = [](const QString &message) -> SearchableDropdownFormField::Validator {
        return [message](const QVariant &value) -> std::optional<QString> {
            return value.isValid() ? std::nullopt : std::optional<QString>(message);
        };
    };
    // A customer or supplier picker: every party by name, required ("请选择客户").
    const auto partyPicker = [&](const QList<Party> &parties, const QString &label, const char *name,
                                 std::optional<qint64> selected, std::function<void(qint64)> choose) {
        auto *picker = new SearchableDropdownFormField(
            InputDecoration{label}, label, dropdownItemsById(parties), [choose](const QVariant &value) { choose(value.toLongLong()); },
            selected ? QVariant(*selected) : QVariant(), required(QStringLiteral("请") + label), _body);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setLeadingIcon(MaterialIcons::icon(_kind.supplierFirst ? MaterialIcons::Glyph("business") : MaterialIcons::Glyph("person"),
                                                   iconColour(), 20));
        outlinePicker(picker);
        column->addWidget(picker);
        return picker;
    };
    _restoredBox = makeWarningBox(_body, QStringLiteral("restoredEntriesWarning"));
    column->addWidget(_restoredBox);
    _missingProductBox = makeWarningBox(_body, QStringLiteral("missingProductWarning"));
    if (_kind.supplierFirst) {
        column->addWidget(_missingProductBox);
        _missingPartyBox = makeWarningBox(_body, QStringLiteral("missingSupplierWarning"));
        column->addWidget(_missingPartyBox);
        _supplierPicker = partyPicker(_suppliers, QStringLiteral("选择供应商"), "supplierPicker", _selectedSupplier,
                                      [this](qint64 id) {
                                          // The warning is dropped first because _chooseSupplier()
                                          // ends in _showSelection(), which redraws the warning
                                          // box from `_missingParty`.
                                          _missingParty.reset();
                                          _chooseSupplier(id);
                                      });
    } else {
        // The supplier filter: "全部供应商" (none), then every supplier by name.
        auto *filterBox = new QWidget(_body);
        auto *filterColumn = new QVBoxLayout(filterBox);
        filterColumn->setContentsMargins(0, 0, 0, 0);
        filterColumn->setSpacing(4);
        filterColumn->addWidget(makeFieldCaption(QStringLiteral("供应商筛选"), filterBox));
        _supplierFilter = new QComboBox(filterBox);
        _supplierFilter->setObjectName(QStringLiteral("supplierFilter"));
        _supplierFilter->setMinimumHeight(40);
        ComponentStyles::setRole(_supplierFilter, "filledCombo");
        _fillSupplierFilter();
        addFieldIcons(_supplierFilter, MaterialIcons::icon("business", iconColour(), 20), QColor());
        filterColumn->addWidget(_supplierFilter);
        column->addWidget(filterBox);
        column->addWidget(_missingProductBox);
    }

    // The picker's values are product names, not ids, as the record refers to its product by name.
    _productPicker = new SearchableDropdownFormField(
        InputDecoration{QStringLiteral("选择产品")}, QStringLiteral("选择产品"), _productItems(),
        [this](const QVariant &value) { _chooseProduct(value.toString()); },
        _selectedProduct ? QVariant(*_selectedProduct) : QVariant(), required(QStringLiteral("请选择产品")), _body);
    _productPicker->setObjectName(QStringLiteral("productPicker"));
    _productPicker->setLeadingIcon(MaterialIcons::icon("inventory", iconColour(), 20));
    outlinePicker(_productPicker);
    column->addWidget(_productPicker);

    if (_kind.supplierFirst) {
        column->addWidget(makeInfoBox(_body, QStringLiteral("signHint"), QStringLiteral("正数表示采购入库，负数表示采购退货")));
    } else {
        _missingPartyBox = makeWarningBox(_body, QStringLiteral("missingCustomerWarning"));
        column->addWidget(_missingPartyBox);

        _customerPicker = partyPicker(_customers, QStringLiteral("选择客户"), "customerPicker", _selectedCustomer,
                                      [this](qint64 id) { _chooseCustomer(id); });
    }

    column->addWidget(_buildNumberRow(_body));
    column->addWidget(_buildTotalBox(_body));

    _calculatorButton = new QPushButton(QStringLiteral("单价计算辅助"), _body);
    _calculatorButton->setObjectName(QStringLiteral("calculatorButton"));
    _calculatorButton->setIcon(MaterialIcons::icon("calculate", MaterialColors::orange.shade(700), 16));
    _calculatorButton->setCursor(Qt::PointingHandCursor);
    ComponentStyles::setRole(_calculatorButton, "orangeTextButton");
    column->addWidget(_calculatorButton, 0, Qt::AlignRight);

    auto *dateBox = new QWidget(_body);
    auto *dateColumn = new QVBoxLayout(dateBox);
    dateColumn->setContentsMargins(0, 0, 0, 0);
    dateColumn->setSpacing(4);
    dateColumn->addWidget(makeFieldCaption(_kind.dateLabel, dateBox));
    _dateField = new QPushButton(dateBox);
    _dateField->setObjectName(QStringLiteral("dateField"));
    _dateField->setMinimumHeight(40);
    _dateField->setIcon(MaterialIcons::icon("calendar_today", iconColour(), 20));
    _dateField->setCursor(Qt::PointingHandCursor);
    ComponentStyles::setRole(_dateField, "dateField");
    addTrailingArrow(_dateField);
    dateColumn->addWidget(_dateField);
    column->addWidget(dateBox);

    _note = addNoteField(frame, _notePrefill, iconColour());
    const DialogButtonRow actions = finishRecordForm(this, frame);
    _actions = actions.row;
    _saveButton = actions.left;
    _cancelButton = actions.right;
    _saving.setUp(this, actions);

    // Only the customer form has the filter. Its first entry carries an invalid QVariant, which
    // becomes no supplier; the others carry an id.
    if (_supplierFilter)
        connect(_supplierFilter, &QComboBox::currentIndexChanged, this, [this](int index) {
            const QVariant id = _supplierFilter->itemData(index);
            _chooseSupplier(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
        });
    // User edits only: the prefill sets both texts without recomputing the stored total.
    connect(_quantity, &ValidatedLineField::textEdited, this, &GoodsDialog::_calculateTotalPrice);
    connect(_unitPrice, &ValidatedLineField::textEdited, this, &GoodsDialog::_calculateTotalPrice);
    connect(_calculatorButton, &QPushButton::clicked, this, [this] {
        detached(_showPriceCalculator(_unitText()), QStringLiteral("单价计算辅助失败: "));
    });
    connect(_dateField, &QPushButton::clicked, this,
            [this] { detached(_selectDate(), QStringLiteral("选择日期失败: ")); });
    connect(_saveButton, &QPushButton::clicked, this, &GoodsDialog::_save);

    if (_kind.supplierFirst)
        setTabChain({_supplierPicker, _productPicker, _quantity->lineEdit(), _unitPrice->lineEdit(), _calculatorButton,
                     _dateField, _note->editor(), _saveButton, _cancelButton});
    else
        setTabChain({_supplierFilter, _productPicker, _customerPicker, _quantity->lineEdit(), _unitPrice->lineEdit(),
                     _calculatorButton, _dateField, _note->editor(), _saveButton, _cancelButton});
}

QWidget *GoodsDialog::_buildNumberRow(QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Builds one number field with its unit caption beneath. `unit` is a reference to the member
    // pointer, so the new label ends up in `_quantityUnit` or `_unitPriceUnit` for
    // _showSelection() to fill.
    const auto numberColumn = [&](ValidatedLineField *field, const QIcon &icon, QLabel *&unit, const char *name) {
        field->setObjectName(QString::fromLatin1(name));
        field->setLeadingIcon(icon);
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ComponentStyles::setState(field->lineEdit(), "filled", true);
        auto *box = new QWidget(row);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        field->setParent(box);
        column->addWidget(field);
        unit = new QLabel(box);
        unit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Unit"));
        unit->setTextFormat(Qt::PlainText);
        unit->setAlignment(Qt::AlignHCenter);
        ComponentStyles::setRole(unit, "unitCaption");
        column->addWidget(unit);
        // The stretch takes up spare height, so a field stays at the top when the message under
        // its neighbour makes the row taller.
        column->addStretch(1);
        // Equal widths, whatever the messages under the fields.
        QSizePolicy policy = box->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        box->setSizePolicy(policy);
        layout->addWidget(box, 1);
    };
    _quantity = new ValidatedLineField([this](const QString &text) { return quantityError(text); },
                                       InputDecoration{QStringLiteral("数量")});
    // Checks the price itself first, then the total it gives with the quantity. A bad total is
    // thus reported under the price, and the quantity is read at the time of the check, not when
    // the field was made.
    _unitPrice = new ValidatedLineField(
        [this](const QString &text) {
            if (std::optional<QString> error =
                    GoodsEntryRules::unitPriceError(text, _kind.unitPriceEmpty, _kind.unitPriceNegative))
                return error;
            return GoodsEntryRules::totalPriceError(text, _quantity->text());
        },
        InputDecoration{_kind.unitPriceLabel});
    numberColumn(_quantity, MaterialIcons::icon("numbers", iconColour(), 20), _quantityUnit, "quantityField");
    numberColumn(_unitPrice, MaterialIcons::icon("currency_yen", iconColour(), 20), _unitPriceUnit, "unitPriceField");
    _quantity->setText(_quantityPrefill);
    _unitPrice->setText(_unitPricePrefill);
    return row;
}

QWidget *GoodsDialog::_buildTotalBox(QWidget *parent) {
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("totalBox"));
    ComponentStyles::setRole(box, "totalBox");
    ComponentStyles::setState(box, "tone", QString::fromLatin1(_kind.totalTone));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 12, 16, 12);
    auto *label = new QLabel(_kind.totalCaption, box);
    label->setObjectName(QStringLiteral("totalCaption"));
    ComponentStyles::setRole(label, "totalCaption");
    row->addWidget(label);
    row->addStretch(1);
    _totalAmount = new QLabel(box);
    _totalAmount->setObjectName(QStringLiteral("totalLabel"));
    ComponentStyles::setRole(_totalAmount, "totalAmount");
    ComponentStyles::setState(_totalAmount, "tone", QString::fromLatin1(_kind.totalTone));
    row->addWidget(_totalAmount);
    return box;
}

void GoodsDialog::_fillSupplierFilter() {
    // clear() and the first addItem() both move the current index. Unblocked, that would call
    // _chooseSupplier() with no supplier and wipe the selection while the list is only being
    // refilled.
    const QSignalBlocker blocker(_supplierFilter);
    _supplierFilter->clear();
    _supplierFilter->addItem(QStringLiteral("全部供应商"), QVariant());
    for (const Supplier &supplier : _suppliers)
        _supplierFilter->addItem(supplier.name, supplier.id);
}

// Puts the form on hold until `read` has delivered the lists. A second call while the bar still
// holds, or an empty `read`, does nothing.
void GoodsDialog::readListsFirst(GoodsListsRead read) {
    if (UnreadListsBar::holds(_listsBar) || !read)
        return;
    // What the empty lists made of an edited record (its product and party gone) is not known.
    _selectedProduct.reset();
    _selectedCustomer.reset();
    if (_kind.supplierFirst)
        _selectedSupplier.reset();
    _missingProduct.reset();
    _missingParty.reset();
    _showSelection();
    // The lists can arrive after the dialog is gone; the pointer is then null and they are
    // dropped.
    const QPointer<GoodsDialog> self(this);
    _listsBar = UnreadListsBar::holdOffUntilRead<GoodsPickLists>(
        static_cast<QVBoxLayout *>(_body->layout()),
        _kind.supplierFirst ? QStringLiteral("产品和供应商列表") : QStringLiteral("产品、客户和供应商列表"),
        {_supplierFilter, _supplierPicker, _productPicker, _customerPicker, _saveButton}, std::move(read),
        [self](GoodsPickLists lists) {
            if (self)
                self->_takeLists(std::move(lists));
        });
}

// Replaces the lists, then rebuilds what was made from them. The product picker is not refilled
// directly, because its items depend on the selected supplier and _showSelection() sets them each
// time.
void GoodsDialog::_takeLists(GoodsPickLists lists) {
    _products = std::move(lists.products);
    _customers = std::move(lists.customers);
    _suppliers = std::move(lists.suppliers);
    if (_supplierFilter)
        _fillSupplierFilter();
    if (_supplierPicker)
        _supplierPicker->setItems(dropdownItemsById(_suppliers));
    if (_customerPicker)
        _customerPicker->setItems(dropdownItemsById(_customers));
    if (_record)
        _prefillChoices(*_record);
    selectedProductChanged();
    _showSelection();
    placeAgain();
}

SearchableDropdownItems GoodsDialog::_productItems() const {
    SearchableDropdownItems items;
    for (const Product &product : _products) {
        // A chosen supplier shows its own products only; those without a supplier drop out.
        // An edited purchase whose product has since left its supplier still shows it as
        // stored, until the user picks a matching pair.
        if (_selectedSupplier && product.supplierId != _selectedSupplier && product.name != _selectedProduct)
            continue;
        items.append({product.name, GoodsEntryRules::productEntryLabel(product, _kind.entriesWithStock)});
    }
    return items;
}

// Empty when no product is chosen or the name is not in the list; callers then put a general 单位 in
// its place.
QString GoodsDialog::_unitText() const {
    const Product *product = _selectedProduct ? findProduct(*_selectedProduct) : nullptr;
    return product ? product->unit.displayText() : QString();
}

// A pick while no supplier is selected also narrows the list: a product of supplier 3 sets the
// supplier to 3, and the picker then offers that supplier's products. A product without a
// supplier, or with id 0, leaves the choice open.
void GoodsDialog::_chooseProduct(const QString &name) {
    _selectedProduct = name;
    _missingProduct.reset();
    selectedProductChanged();
    // Under "全部供应商" the filter follows the product; a chosen supplier stays as it is.
    if (!_selectedSupplier) {
        const Product *product = findProduct(name);
        if (product && product->supplierId && *product->supplierId != 0)
            _selectedSupplier = *product->supplierId;
    }
    _showSelection();
}

// No supplier means all of them and keeps the product. With a product of supplier 2, choosing 2
// keeps it and choosing 3 clears it, since the pair would no longer match; a product without a
// supplier is cleared by either choice.
void GoodsDialog::_chooseSupplier(std::optional<qint64> supplierId) {
    _selectedSupplier = supplierId;
    if (_selectedProduct && supplierId) {
        const Product *product = findProduct(*_selectedProduct);
        if (!product || product->supplierId != supplierId) {
            _selectedProduct.reset();
            selectedProductChanged();
        }
    }
    _showSelection();
}

void GoodsDialog::_chooseCustomer(qint64 customerId) {
    _selectedCustomer = customerId;
    _missingParty.reset();
    _showSelection();
}

// Carries the chosen members to the widgets. It can be called after any change and as often as
// needed, and it leaves the texts of quantity, price and note alone.
void GoodsDialog::_showSelection() {
    if (_supplierFilter) {
        // Without the blocker, setting the index would fire currentIndexChanged and run
        // _chooseSupplier() again from inside this update.
        const QSignalBlocker blocker(_supplierFilter);
        // Index 0 is 全部供应商. A supplier that is not in the list gives -1 from findData(), which
        // leaves the box without a selection.
        _supplierFilter->setCurrentIndex(_selectedSupplier ? _supplierFilter->findData(*_selectedSupplier) : 0);
    }
    if (_supplierPicker)
        _supplierPicker->setInitialValue(_selectedSupplier ? QVariant(*_selectedSupplier) : QVariant());
    _productPicker->setItems(_productItems());
    _productPicker->setInitialValue(_selectedProduct ? QVariant(*_selectedProduct) : QVariant());
    if (_customerPicker)
        _customerPicker->setInitialValue(_selectedCustomer ? QVariant(*_selectedCustomer) : QVariant());

    setWarningBoxText(_missingProductBox,
                      _missingProduct ? GoodsEntryRules::missingProductText(*_missingProduct) : QString());
    setWarningBoxText(_missingPartyBox, _missingParty ? *_missingParty + (_kind.supplierFirst
                                                                              ? QStringLiteral("，请重新选择供应商")
                                                                              : QStringLiteral("，请重新选择客户"))
                                                      : QString());

    const QString unit = _unitText();
    _quantityUnit->setText(unit.isEmpty() ? QStringLiteral("单位:") : QStringLiteral("单位: ") + unit);
    _unitPriceUnit->setText(QStringLiteral("元 / ") + (unit.isEmpty() ? QStringLiteral("单位") : unit));
    _totalAmount->setText(_totalText());
    _dateField->setText(_dateText());
}

// Compares texts, not numbers. A stored quantity of 0.30000000000000004 is shown as 0.3, and as
// long as the field still reads 0.3 it counts as unchanged, also after typing something and
// changing it back. A new record always counts as changed.
bool GoodsDialog::_figuresChanged() const {
    return !_record || _quantity->text() != _quantityPrefill || _unitPrice->text() != _unitPricePrefill;
}

// True while an edited record's date is missing or unreadable and no day has been picked. The form
// then shows the stored text, because `_selectedDate` is only today's date and would pass for the
// record's own.
bool GoodsDialog::_dateShownAsStored() const {
    return _record && !_datePicked && (!_storedDate || !recordDay(*_storedDate));
}

QString GoodsDialog::_dateText() const {
    if (!_dateShownAsStored())
        return _selectedDate.toString(QStringLiteral("yyyy-MM-dd"));
    const QString stored = _storedDate.value_or(QString()).trimmed();
    return stored.isEmpty() ? QStringLiteral("日期未知") : stored;
}

QString GoodsDialog::_totalText() const {
    return _kind.supplierFirst ? MoneyUtils::formatSignedMoney(_total) : MoneyUtils::formatMoneyWithSymbol(_total);
}

void GoodsDialog::_calculateTotalPrice() {
    _total = GoodsEntryRules::totalPrice(_unitPrice->text(), _quantity->text());
    _totalAmount->setText(_totalText());
}

// `unit` is taken by value because a coroutine parameter passed by reference would dangle if the
// caller's temporary ended while the calculator is open.
QCoro::Task<> GoodsDialog::_showPriceCalculator(QString unit) {
    const PageGuard self(this);
    const std::optional<QString> price = co_await UnitPriceCalculatorDialog::ask(
        this, _quantity->text(), unit.isEmpty() ? QStringLiteral("单位") : unit, _kind.calculatorTexts);
    // The dialog may have been destroyed during the wait, so the guard is tested before members
    // are used; no price means nothing is taken over.
    if (!self || !price)
        co_return;
    // Setting the text from code does not fire textEdited, so the total has to be recalculated
    // explicitly.
    _unitPrice->setText(*price);
    _calculateTotalPrice();
}

QCoro::Task<> GoodsDialog::_selectDate() {
    const PageGuard self(this);
    const std::optional<QDate> day =
        co_await DatePickerDialog::pick(this, _selectedDate, kFirstDay, kLastDay, MaterialColors::green.primary());
    // Over a date shown as stored, any picked day (today's too) replaces it.
    if (!self || !day || (*day == _selectedDate && !_dateShownAsStored()))
        co_return;
    _selectedDate = *day;
    _datePicked = true;
    _dateField->setText(_dateText());
}

std::optional<QString> GoodsDialog::quantityError(const QString &text) const {
    return GoodsEntryRules::positiveQuantityError(text);
}

// Validates, then builds the map of values under the keys of this kind and hands it to the saving
// helper. When a check fails it returns early with the dialog still open.
void GoodsDialog::_save() {
    // Lists not read are no empty lists: nothing is checked against them, nothing saved.
    if (UnreadListsBar::holds(_listsBar))
        return;
    // Every field is checked, so each failing one shows its message at once.
    bool valid = !_supplierPicker || _supplierPicker->validate();
    // validate() must stand on the left of &&: written the other way round, an earlier failure
    // would skip it and its message would not appear.
    valid = _productPicker->validate() && valid;
    valid = (!_customerPicker || _customerPicker->validate()) && valid;
    // Figures left as prefilled are the stored ones, held whatever their sign or digits: only a
    // change puts the quantity, the unit price and the total they give under the checks.
    const bool figuresChanged = _figuresChanged();
    if (figuresChanged) {
        valid = _quantity->validate() && valid;
        valid = _unitPrice->validate() && valid;
    } else {
        // Messages left by an earlier check are cleared, since the figures are back at their
        // prefilled values and no longer checked.
        _quantity->showMessage(std::nullopt);
        _unitPrice->showMessage(std::nullopt);
    }
    if (!valid)
        return;
    if (_kind.supplierFirst) {
        // The alert opens over this dialog, which stays open as it is.
        if (const std::optional<QString> refusal =
                GoodsEntryRules::supplierMismatchText(findProduct(*_selectedProduct), *_selectedSupplier)) {
            showErrorDialog(this, *refusal, QStringLiteral("保存失败"));
            return;
        }
    }
    const StockRecordKeys &keys = *_kind.keys;
    Json result = Json::object();
    result["productName"] = JsonUtils::toStd(_selectedProduct.value_or(QString()));
    // The stored number is used when the texts are unchanged, so a quantity rounded for display is
    // not written back in rounded form.
    if (figuresChanged) {
        result["quantity"] = GoodsEntryRules::numberOrZero(_quantity->text());
    } else {
        result["quantity"] = _record->quantity;
    }
    result[keys.party] = (_kind.supplierFirst ? _selectedSupplier : _selectedCustomer).value_or(0);
    if (_record && !_datePicked) {
        // Not picked: the stored text as it stands, or none, so that the edit leaves it alone.
        const bool stored = _storedDate && !_storedDate->trimmed().isEmpty();
        result[keys.date] = stored ? Json(JsonUtils::toStd(*_storedDate)) : Json();
    } else {
        result[keys.date] = JsonUtils::toStd(_selectedDate.toString(QStringLiteral("yyyy-MM-dd")));
    }
    // The total follows the same rule as the quantity: rounded to money when the figures changed,
    // otherwise exactly as stored, where an absent total is written as null.
    if (figuresChanged)
        result[keys.total] = MoneyUtils::roundToMoney(_total);
    else
        result[keys.total] = _record->total ? Json(*_record->total) : Json();
    result["note"] = JsonUtils::toStd(_note->text());
    _saving.finish(std::move(result), [this](Json saved) { _result = std::move(saved); });
}

// Brings back what had been entered in an earlier form. Each value is compared with `before`, the
// record those entries started from, and not with what the form shows now: a value that had not
// been changed keeps the current record's version, and only changed ones are set and marked.
void GoodsDialog::restoreEntries(const GoodsEntries &entries) {
    const StockRecordKeys &keys = *_kind.keys;
    const Json &entered = entries.entered;
    const StockRecord &before = entries.before;
    const auto mark = [](QWidget *widget) {
        if (widget)
            ComponentStyles::setState(widget, "restored", true);
    };
    bool restored = false;

    const QString product = JsonUtils::optString(entered, {"productName"}).value_or(QString());
    if (product != before.productName && findProduct(product)) {
        _chooseProduct(product);
        mark(_productPicker);
        restored = true;
    }
    // Done after the product: _chooseSupplier() clears a product that does not belong to the
    // supplier, so in the purchase form the restored supplier has the last word.
    const qint64 party = JsonUtils::optInt(entered, {keys.party}).value_or(0);
    if (party != before.partyId.value_or(0) && party != 0) {
        if (_kind.supplierFirst) {
            _missingParty.reset();
            _chooseSupplier(party);
            mark(_supplierPicker);
        } else {
            _chooseCustomer(party);
            mark(_customerPicker);
        }
        restored = true;
    }
    // The quantity and the total are one entry: both come back when either was changed.
    const double quantity = JsonUtils::optDouble(entered, {"quantity"}).value_or(0);
    const double total = JsonUtils::optDouble(entered, {keys.total}).value_or(0);
    const bool quantityChanged = quantity != before.quantity;
    // Compared in whole cents, so floating-point residue is no change: 0.30000000000000004 and 0.3
    // both become 30.
    const bool totalChanged = qRound64(total * 100) != qRound64(MoneyUtils::roundToMoney(before.total) * 100);
    if (quantityChanged || totalChanged) {
        // Setting texts from code does not recalculate, so the price is derived from the entered
        // figures: 50 for 4 gives 12.5. With a quantity of 0 there is nothing to divide by and the
        // price stays as it was.
        _quantity->setText(JsonUtils::realText(quantity));
        if (quantity != 0)
            _unitPrice->setText(MoneyUtils::formatEditableNumber(_kind.supplierFirst ? std::abs(total / quantity) : total / quantity));
        // Taken as entered, not as price times quantity, since a price such as 100 / 3 has no
        // exact decimal form and may not multiply back to 100.
        _total = total;
        if (quantityChanged)
            mark(_quantity->lineEdit());
        if (totalChanged)
            mark(_unitPrice->lineEdit());
        restored = true;
    }
    // An entered date that is absent or does not read as a day is skipped, and so is one on the
    // same day as before, even if its text differs.
    const std::optional<QDate> day = recordDay(JsonUtils::optString(entered, {keys.date}).value_or(QString()));
    if (day && day != recordDay(before.date.value_or(QString()))) {
        _selectedDate = *day;
        _datePicked = true;
        mark(_dateField);
        restored = true;
    }
    const QString note = JsonUtils::optString(entered, {"note"}).value_or(QString());
    if (note != before.note.value_or(QString())) {
        _note->setText(note);
        mark(_note->editor());
        restored = true;
    }
    _showSelection();
    setWarningBoxText(_restoredBox, reopenedFormNote(entries.refusal, restored));
}

QSize GoodsDialog::maximumSizeFor(const QSize &windowSize) const { return formDialogMaximumSize(windowSize); }

int GoodsDialog::contentHeightFor(int width) const {
    // The whole form, not the visible part of its scroll area.
    return scrollingFormHeight(layout(), _title, _body, _actions, width);
}

// While the saving helper holds the dialog open, the request to close is ignored; otherwise it
// goes on to the base class.
void GoodsDialog::done(int result) {
    if (_saving.holdsOpen(result))
        return;
    OverlayDialog::done(result);
}

// Prepares the dialog before it is shown: the save function must be set before the user can press
// save, and earlier entries go in before the form is put on hold for its lists.
QCoro::Task<std::optional<Json>> GoodsDialog::showAndWait(GoodsDialog *dialog, RecordSave save,
                                                          std::optional<GoodsEntries> entries, GoodsListsRead readLists) {
    dialog->_saving.setSave(std::move(save));
    if (entries)
        dialog->restoreEntries(*entries);
    if (readLists)
        dialog->readListsFirst(std::move(readLists));
    // The result is read from the dialog through the lambda, so closing without a finished save
    // gives none.
    co_return co_await showAndTake(dialog, [](GoodsDialog &d) { return d.result(); });
}
