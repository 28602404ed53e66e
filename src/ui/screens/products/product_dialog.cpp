/*
 * Builds the add and edit form of a product, fills it from the product it is given, and turns the
 * fields into a JSON map. The widgets are built first and prefilled after, so the prefill can rely
 * on them and on the supplier entries. A press on "保存" goes through `_onSave` to `save`, which
 * checks the fields and makes the map, and then to `_saving`, which hands back the map that
 * becomes `_result`. While `_listsBar` holds the form, `save` yields nothing; when the suppliers
 * arrive, the drop-down is refilled and the product's supplier is looked up again.
 */
#include "screens/products/product_dialog.h"

#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/format_quantity.h"
#include "utils/read_typed_number.h"
#include "views/records/unread_lists_bar.h"
#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/fields/form_boxes.h"
#include "widgets/fields/text_form_field_with_counter.h"
#include "widgets/fields/validated_line_field.h"
#include "widgets/tab_chain.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr const MaterialSwatch &kColour = MaterialColors::green;

// The returned box holds both the caption and `field`: adding `field` to the box's layout makes it
// a child of the box. Callers place the box in their own layout and keep their pointer to the
// field.
QWidget *captioned(QWidget *parent, const QString &caption, QWidget *field) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new QLabel(caption, box);
    ComponentStyles::setRole(label, "fieldCaption");
    column->addWidget(label);
    column->addWidget(field);
    return box;
}

// A filled drop-down with its green arrow and, when given, a green icon at its start.
QComboBox *dropdown(QWidget *parent, const char *name, const QIcon &leading = QIcon()) {
    // The two-string `arg` fills %1 and %2 in one step and the second `arg` then fills %3, the
    // lowest place left, so the order of the two calls matters.
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setStyleSheet(QStringLiteral("QComboBox { background: %1; border: 1px solid #E0E0E0; border-radius: 8px;"
                                      " padding: 6px 10px; min-height: 24px; }"
                                      "QComboBox[leadingIcon=\"true\"] { padding-left: 40px; }"
                                      "QComboBox:focus { border: 2px solid %2; }"
                                      "QComboBox::drop-down { border: none; width: 28px; }"
                                      "QComboBox QAbstractItemView { border-radius: %3px; }")
                           .arg(MaterialColors::grey.shade(50).name(), kColour.primary().name())
                           .arg(getDropdownBorderRadius()));
    addFieldIcons(box, leading, kColour.primary());
    return box;
}

} // namespace

// `_suppliers` must be set before `_build`, which fills the drop-down from it, and `_build` must
// run before `_prefill` and the initial focus, which both use the widgets it makes.
ProductDialog::ProductDialog(QWidget *context, std::optional<Product> product, QList<Supplier> suppliers)
    : OverlayDialog(context, true), _product(std::move(product)), _suppliers(std::move(suppliers)) {
    setObjectName(QStringLiteral("productDialog"));
    _build();
    _prefill();
    setInitialFocus(_nameController->editor());
}

// The tests go from the plainest mistake to the finest, and the first that fails gives the
// message: blanks alone ask for a stock, "abc" is no number, "-1" is negative. "0" passes these
// three and is left to the limit check.
std::optional<QString> ProductDialog::checkStock(const QString &text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("请输入库存");
    const std::optional<double> stock = readTypedNumber(text);
    if (!stock)
        return QStringLiteral("请输入有效数字");
    if (*stock < 0)
        return QStringLiteral("库存不能为负数");
    return typedNumberLimitError(text);
}

void ProductDialog::_build() {
    const QString title = _product ? QStringLiteral("编辑产品") : QStringLiteral("添加产品");
    setWindowTitle(title);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(16);
    auto *heading = new QLabel(title, this);
    // Kept, like `_form` and `_actions` below, because `contentHeightFor` adds up the heights of
    // these three parts.
    _heading = heading;
    heading->setObjectName(QStringLiteral("dialogTitle"));
    ComponentStyles::setRole(heading, "overlayTitle");
    outer->addWidget(heading);

    auto *scroll = new EdgeScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    // The form takes the width of the scroll area, so the warning text wraps to it. With the
    // horizontal bar off, a wider form could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = _form = new QWidget(scroll);
    ComponentStyles::setRole(form, "whiteSurface");
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Blanks alone count as no name. `save` trims the name in the same way, so a name that passes
    // here does not become empty in the result.
    const auto nameCheck = [](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("请输入产品名称");
        return std::nullopt;
    };
    _nameController = new TextFormFieldWithCounter(kNameMaxLength, InputDecoration{QStringLiteral("产品名称")}, nameCheck, {}, 1);
    _nameController->setParent(form);
    _nameController->setObjectName(QStringLiteral("nameField"));
    _nameController->lineEdit()->addAction(MaterialIcons::icon("shopping_bag", kColour.primary(), 20), QLineEdit::LeadingPosition);
    column->addWidget(_nameController);

    _warningBox = new QFrame(form);
    _warningBox->setObjectName(QStringLiteral("deletedSupplierBox"));
    // The rule names the box by its object name, so its frame and background stay off the labels
    // inside, which are frames as well.
    _warningBox->setStyleSheet(QStringLiteral("#deletedSupplierBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                   .arg(MaterialColors::orange.shade(50).name(), MaterialColors::orange.shade(300).name()));
    auto *warningRow = new QHBoxLayout(_warningBox);
    warningRow->setContentsMargins(12, 12, 12, 12);
    warningRow->setSpacing(8);
    auto *warningIcon = new QLabel(_warningBox);
    warningIcon->setPixmap(MaterialIcons::icon("warning", MaterialColors::orange.shade(700), 20).pixmap(20, 20));
    warningRow->addWidget(warningIcon, 0, Qt::AlignTop);
    _warningText = new QLabel(_warningBox);
    _warningText->setObjectName(QStringLiteral("deletedSupplierText"));
    _warningText->setTextFormat(Qt::PlainText);
    _warningText->setWordWrap(true);
    _warningText->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; border: none; background: transparent;")
                                    .arg(MaterialColors::orange.shade(800).name()));
    warningRow->addWidget(_warningText, 1);
    column->addWidget(_warningBox);

    _supplierBox = dropdown(form, "supplierBox", MaterialIcons::icon("business", kColour.primary(), 20));
    // The placeholder shows at index -1 and has the same words as entry 0. The difference is in
    // meaning: -1 says that no choice stands yet, entry 0 that the product is to have no supplier.
    _supplierBox->setPlaceholderText(QStringLiteral("未分配供应商"));
    _fillSuppliers();
    column->addWidget(captioned(form, QStringLiteral("供应商"), _supplierBox));
    // Any choice, "未分配供应商" too, answers the warning.
    connect(_supplierBox, &QComboBox::activated, this, [this] {
        // `activated` comes from a user's choice and not from `setCurrentIndex`, so the prefill
        // can move the index without dismissing the warning it has just shown.
        _deletedSupplierMessage.reset();
        _warningBox->hide();
    });

    auto *stockRow = new QHBoxLayout;
    stockRow->setSpacing(12);
    _stockController = new ValidatedLineField(&ProductDialog::checkStock, InputDecoration{QStringLiteral("库存")}, form);
    _stockController->setObjectName(QStringLiteral("stockField"));
    _stockController->setLeadingIcon(MaterialIcons::icon("inventory", kColour.primary(), 20));
    _stockController->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    stockRow->addWidget(_stockController, 3);
    _unitBox = dropdown(form, "unitBox");
    // The display text is both the label and the data of an entry. `_prefill` finds the product's
    // unit by that data and `save` writes it to the result, so the two must keep using the same
    // text.
    for (const ProductUnit unit : {ProductUnit::jin, ProductUnit::kilogram, ProductUnit::bag, ProductUnit::piece,
                                   ProductUnit::bottle})
        _unitBox->addItem(unit.displayText(), unit.displayText());
    auto *unitColumn = captioned(form, QStringLiteral("单位"), _unitBox);
    stockRow->addWidget(unitColumn, 2, Qt::AlignTop);
    column->addLayout(stockRow);

    _descriptionController =
        new TextFormFieldWithCounter(kDescriptionMaxLength, InputDecoration{QStringLiteral("描述")}, {}, {}, 2);
    _descriptionController->setParent(form);
    _descriptionController->setObjectName(QStringLiteral("descriptionField"));
    _descriptionController->setLeadingIcon(MaterialIcons::icon("description", kColour.primary(), 20));
    column->addWidget(_descriptionController);
    // The caption label is looked up by its object name inside the field; a field without such a
    // label just keeps its look.
    for (TextFormFieldWithCounter *field : {_nameController, _descriptionController}) {
        ComponentStyles::setRole(field->editor(), "outlinedText");
        if (auto *label = field->findChild<QLabel *>(QStringLiteral("fieldLabel")))
            ComponentStyles::setRole(label, "fieldCaption");
    }
    // Spare height gathers under the last field instead of spreading the fields apart.
    column->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    const DialogButtonRow actions =
        makeDialogButtonRow(this, {QStringLiteral("保存"), "saveButton", "accentButton"},
                            {QStringLiteral("取消"), "cancelButton", "outlinedAccentButton"});
    // As the default button, "保存" also answers Enter.
    actions.left->setDefault(true);
    _saveButton = actions.left;
    _actions = actions.row;
    outer->addWidget(actions.row);
    _saving.setUp(this, actions);
    connect(actions.left, &QPushButton::clicked, this, &ProductDialog::_onSave);
    connect(actions.right, &QPushButton::clicked, this, &QDialog::reject);
    setTabChain({_nameController->editor(), _supplierBox, _stockController->lineEdit(), _unitBox,
                 _descriptionController->editor(), actions.left, actions.right});
}

// The first three lines are the whole prefill of a new product: first unit, no supplier, no
// warning. An edit then overwrites them with the product's values.
void ProductDialog::_prefill() {
    _unitBox->setCurrentIndex(0);
    _supplierBox->setCurrentIndex(0);
    _warningBox->hide();
    if (!_product)
        return;
    _nameController->setText(_product->name);
    _descriptionController->setText(_product->description.value_or(QString()));
    // As the lists show it: a server's residue 5.55e-17 reads 0.0.
    _stockPrefill = JsonUtils::realText(shownQuantity(_product->stock));
    // The field gets exactly the string kept in `_stockPrefill`, because `save` compares the two
    // texts to tell whether the stock was changed.
    _stockController->setText(_stockPrefill);
    // `findData` gives -1 for a unit that is not offered; `qMax` turns that into 0, so the first
    // unit is chosen and the box is not left without one.
    _unitBox->setCurrentIndex(qMax(0, _unitBox->findData(_product->unit.displayText())));
    _prefillSupplier();
}

// Entry 0 carries no data, which `save` reads as no supplier; the others carry their id as text,
// the form in which `_prefillSupplier` looks it up. The callers set the index after this, since
// refilling drops the earlier choice.
void ProductDialog::_fillSuppliers() {
    _supplierBox->clear();
    _supplierBox->addItem(QStringLiteral("未分配供应商"));
    _supplierBox->setItemData(0, MaterialColors::grey.shade(600), Qt::ForegroundRole);
    for (const Supplier &supplier : std::as_const(_suppliers))
        _supplierBox->addItem(supplier.name, QString::number(supplier.id));
}

// A second call while the bar still holds the form changes nothing, and neither does an empty
// `read`.
void ProductDialog::readSuppliersFirst(SupplierListRead read) {
    if (UnreadListsBar::holds(_listsBar) || !read)
        return;
    // The product's supplier is not known to be deleted, nor "未分配供应商" chosen.
    _deletedSupplierMessage.reset();
    _warningBox->hide();
    _supplierBox->setCurrentIndex(-1);
    // The read can end after the dialog is gone. The callback therefore holds a guarded pointer
    // and drops the suppliers if the dialog no longer exists.
    const QPointer<ProductDialog> self(this);
    _listsBar = UnreadListsBar::holdOffUntilRead<QList<Supplier>>(
        static_cast<QVBoxLayout *>(_form->layout()), QStringLiteral("供应商列表"), {_supplierBox, _saveButton},
        std::move(read), [self](QList<Supplier> suppliers) {
            if (self)
                self->_takeSuppliers(std::move(suppliers));
        });
}

bool ProductDialog::suppliersUnread() const { return UnreadListsBar::holds(_listsBar); }

void ProductDialog::_takeSuppliers(QList<Supplier> suppliers) {
    _suppliers = std::move(suppliers);
    _fillSuppliers();
    // Index 0 replaces the -1 set by `readSuppliersFirst`, so a new product starts at "未分配供应商"
    // again. An edit with a supplier then moves on to that supplier or to the warning.
    _supplierBox->setCurrentIndex(0);
    _prefillSupplier();
    // Comes last because the warning may have appeared just now, and the form's height depends on
    // it.
    placeAgain();
}

void ProductDialog::_prefillSupplier() {
    // An id of 0 means no supplier, as a missing one does, and leaves entry 0 chosen. With id 7
    // and only suppliers 3 and 5 on offer, `findData("7")` gives -1 and the warning names ID 7.
    if (_product && _product->supplierId && *_product->supplierId != 0) {
        const QString id = QString::number(*_product->supplierId);
        const int at = _supplierBox->findData(id);
        if (at >= 0) {
            _supplierBox->setCurrentIndex(at);
        } else {
            // No entry matches: the hint "未分配供应商" shows, and the warning above it.
            _supplierBox->setCurrentIndex(-1);
            _deletedSupplierMessage = QStringLiteral("原供应商(ID: ") + id + QStringLiteral(")已被删除");
            _warningText->setText(*_deletedSupplierMessage + QStringLiteral("，请重新选择供应商"));
            _warningBox->show();
        }
    }
}

std::optional<Json> ProductDialog::save() {
    // Suppliers not read are no empty list: nothing is saved against it.
    if (UnreadListsBar::holds(_listsBar))
        return std::nullopt;
    // The result is held until the stock has been checked too, so a form with both fields wrong
    // shows both messages at one press.
    const bool nameValid = _nameController->validate();
    // A stock left as prefilled is the stored one, held whatever its sign or digits: only a
    // changed stock is checked and read from the field.
    const bool stockChanged = !_product || _stockController->text() != _stockPrefill;
    // A message can be left from an earlier try: "abc" was refused, then the prefilled text was
    // typed back. No check runs for an unchanged stock, so the old message is taken away here.
    if (!stockChanged)
        _stockController->showMessage(std::nullopt);
    const bool stockValid = !stockChanged || _stockController->validate();
    if (!nameValid || !stockValid)
        return std::nullopt;
    Json result = Json::object();
    result["name"] = JsonUtils::toStd(_nameController->text().trimmed());
    result["description"] = JsonUtils::toStd(_descriptionController->text().trimmed());
    // A stored 5.55e-17 is prefilled as "0.0"; left alone, 5.55e-17 goes into the result and not
    // 0. The fallback of 0 is for the type's sake, as a changed text has passed the stock check by
    // now.
    result["stock"] = stockChanged ? readTypedNumber(_stockController->text()).value_or(0) : _product->stock;
    result["unit"] = JsonUtils::toStd(_unitBox->currentData().toString());
    // Index -1 and entry 0 both give an invalid variant and so a null `supplierId`. The other
    // entries hold the id as text, which becomes an integer again.
    const QVariant supplier = _supplierBox->currentIndex() >= 0 ? _supplierBox->currentData() : QVariant();
    result["supplierId"] = supplier.isValid() ? Json(supplier.toString().toLongLong()) : Json(nullptr);
    if (_product)
        result["id"] = _product->id;
    return result;
}

void ProductDialog::_onSave() {
    std::optional<Json> result = save();
    if (!result)
        return;
    // `_result` is set in the callback alone, so a dialog that is cancelled still holds no result
    // for `showAndWait` to return.
    _saving.finish(std::move(*result), [this](Json saved) { _result = std::move(saved); });
}

// `accept` and `reject` both end in `done`, so this one test covers the buttons and Escape alike.
void ProductDialog::done(int result) {
    if (_saving.holdsOpen(result))
        return;
    OverlayDialog::done(result);
}

// A window of 1000 by 700 allows 460 by 652. One of 400 by 260 allows 360 by 240: the width
// follows the window, while the height does not go under 240.
QSize ProductDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(460, int(windowSize.width() * 0.9)), qMax(240, windowSize.height() - 48));
}

// The wrapped warning makes the form's height depend on its width, so the side margins come off
// first: 460 leaves 412. The two spacings are the gaps between heading, form and buttons.
int ProductDialog::contentHeightFor(int width) const {
    const QMargins margins = layout()->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const QLayout *column = _form->layout();
    const int form = column->hasHeightForWidth() ? column->totalHeightForWidth(inner) : column->totalSizeHint().height();
    return margins.top() + _heading->sizeHint().height() + form + _actions->sizeHint().height() + margins.bottom() +
           2 * layout()->spacing() + 4;
}

QCoro::Task<std::optional<Json>> ProductDialog::showAndWait(QWidget *context, std::optional<Product> product,
                                                            QList<Supplier> suppliers, RecordSave save,
                                                            SupplierListRead readSuppliers) {
    auto *dialog = new ProductDialog(context, std::move(product), std::move(suppliers));
    // The save and the supplier read are set before the dialog is shown, so "保存" cannot be pressed
    // without them.
    dialog->_saving.setSave(std::move(save));
    if (readSuppliers)
        dialog->readSuppliersFirst(std::move(readSuppliers));
    co_return co_await showAndTake(dialog, [](ProductDialog &d) { return d.result(); });
}
