#pragma once

// Drives a goods dialog (sale, return) as its user does: finds its parts by objectName, types
// into the fields, picks in the pickers and sub-dialogs, and reads what the user would read.

#include "case_guard.h"
#include "dropdown_labels.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "screens/goods_records/goods_dialog.h"
#include "screens/goods_records/unit_price_calculator_dialog.h"
#include "utils/json_utils.h"
#include "widgets/fields/text_form_field_with_counter.h"
#include "widgets/fields/validated_line_field.h"
#include "widgets/pickers/date_picker_dialog.h"
#include "widgets/pickers/searchable_dropdown_dialog.h"
#include "widgets/pickers/searchable_dropdown_form_field.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <bit>
#include <chrono>
#include <memory>

// The clock of a dialog opened at `when` (local time).
inline Clock clockAt(const QDateTime &when) {
    const qint64 ms = when.toMSecsSinceEpoch();
    return [ms] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)); };
}

inline Product product(qint64 id, const QString &name, double stock, ProductUnit unit,
                       std::optional<qint64> supplierId = std::nullopt) {
    Product p;
    p.id = id;
    p.name = name;
    p.stock = stock;
    p.unit = unit;
    p.supplierId = supplierId;
    return p;
}

inline Party party(qint64 id, const QString &name) {
    Party p;
    p.id = id;
    p.name = name;
    return p;
}

// The customers and suppliers the goods-dialog tests offer.
inline QList<Customer> fixtureCustomers() { return {party(5, QStringLiteral("张三")), party(6, QStringLiteral("李四"))}; }
inline QList<Supplier> fixtureSuppliers() { return {party(3, QStringLiteral("绿丰农资")), party(4, QStringLiteral("丰收化肥"))}; }

// A window for the dialogs to open over, shown.
inline std::unique_ptr<QWidget> showHostWindow() {
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 1000);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window was not exposed");
    return window;
}

// The first visible top-level widget of class T (a sub-dialog opened over the dialog).
template <typename T>
T *shownTopLevel() {
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *widget : tops)
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// The first visible top-level widget of class T once one shows (a dialog a list opened); nullptr,
// with the check failed, when none does.
template <typename T>
T *waitForTopLevel() {
    T *found = nullptr;
    [&] { QTRY_VERIFY((found = shownTopLevel<T>()) != nullptr); }();
    return found;
}

// Whether a result's figure is the held value `stored` itself, bit for bit: -0.0 is not 0.0 and
// 0.30000000000000004 not 0.3; none stands for null.
inline bool sameHeldFigure(const Json &value, std::optional<double> stored) {
    if (!stored)
        return value.is_null();
    return value.is_number_float() && std::bit_cast<quint64>(value.get<double>()) == std::bit_cast<quint64>(*stored);
}

// What every record dialog's driver does: finds parts by objectName, types into fields,
// picks in pickers and opens the date picker.
class FormDialogDriver {
public:
    explicit FormDialogDriver(QWidget *form) : _form(form) {}

    template <typename T>
    T *child(const char *name) const {
        T *widget = _form->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            failCase(QStringLiteral("no %1 in the dialog").arg(QLatin1String(name)));
        return widget;
    }

    // Replaces the text of a number field as typing does.
    void type(ValidatedLineField *field, const QString &text) const {
        QLineEdit *edit = field->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Opens a picker's search dialog.
    SearchableDropdownDialog *openPicker(SearchableDropdownFormField *field) const {
        QTest::mouseClick(field, Qt::LeftButton);
        SearchableDropdownDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shownTopLevel<SearchableDropdownDialog>()) != nullptr; }, kPatientWaitMs))
            failCase(QStringLiteral("the search dialog did not open"));
        return dialog;
    }

    // The entries a picker offers, as its search dialog lists them.
    QStringList entries(SearchableDropdownFormField *field) const {
        SearchableDropdownDialog *dialog = openPicker(field);
        QStringList labels = shownLabels(dialog);
        dialog->reject();
        if (!QTest::qWaitFor([] { return !shownTopLevel<SearchableDropdownDialog>(); }, kPatientWaitMs))
            failCase(QStringLiteral("the search dialog did not close"));
        return labels;
    }

    // Picks the entry `label` in a picker, with the mouse.
    void pick(SearchableDropdownFormField *field, const QString &label) const {
        SearchableDropdownDialog *dialog = openPicker(field);
        auto *list = dialog->findChild<QListView *>(QStringLiteral("resultList"));
        const QModelIndexList hits =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchExactly);
        QVERIFY2(!hits.isEmpty(), qPrintable(label));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hits.first()).center());
        QTRY_COMPARE(field->displayedLabel(), label);
    }

    void save() const { QTest::mouseClick(child<QPushButton>("saveButton"), Qt::LeftButton); }

    DatePickerDialog *openDatePicker() const {
        QTest::mouseClick(child<QPushButton>("dateField"), Qt::LeftButton);
        DatePickerDialog *picker = nullptr;
        if (!QTest::qWaitFor([&] { return (picker = shownTopLevel<DatePickerDialog>()) != nullptr; }, kPatientWaitMs))
            failCase(QStringLiteral("the date picker did not open"));
        return picker;
    }

    QString title() const { return child<QLabel>("dialogTitle")->text(); }
    QString date() const { return child<QPushButton>("dateField")->text(); }
    TextFormFieldWithCounter *note() const { return child<TextFormFieldWithCounter>("noteField"); }

    // The text of a warning box; empty while it is hidden.
    QString warning(const char *box) const {
        auto *frame = child<QWidget>(box);
        return frame->isVisible() ? frame->findChild<QLabel *>(QStringLiteral("warningText"))->text() : QString();
    }

private:
    QWidget *_form;
};

class GoodsDialogDriver : public FormDialogDriver {
public:
    explicit GoodsDialogDriver(GoodsDialog *dialog) : FormDialogDriver(dialog), _dialog(dialog) {}

    ValidatedLineField *quantity() const { return child<ValidatedLineField>("quantityField"); }
    ValidatedLineField *unitPrice() const { return child<ValidatedLineField>("unitPriceField"); }
    SearchableDropdownFormField *productPicker() const { return child<SearchableDropdownFormField>("productPicker"); }
    SearchableDropdownFormField *customerPicker() const { return child<SearchableDropdownFormField>("customerPicker"); }
    QComboBox *supplierFilter() const { return child<QComboBox>("supplierFilter"); }
    QString total() const { return child<QLabel>("totalLabel")->text(); }
    QString quantityUnit() const { return child<QLabel>("quantityFieldUnit")->text(); }
    QString unitPriceUnit() const { return child<QLabel>("unitPriceFieldUnit")->text(); }

    void chooseSupplier(const QString &name) const {
        const int index = supplierFilter()->findText(name);
        QVERIFY(index >= 0);
        supplierFilter()->setCurrentIndex(index);
    }

    // The errors under the four checked fields, in the order seen (a purchase has no customer
    // picker: an empty text in its place).
    QStringList errors() const {
        auto *customers = _dialog->findChild<SearchableDropdownFormField *>(QStringLiteral("customerPicker"));
        return {productPicker()->errorText(), customers ? customers->errorText() : QString(), quantity()->errorText(),
                unitPrice()->errorText()};
    }

    // Opens the unit-price calculator over the dialog.
    UnitPriceCalculatorDialog *openCalculator() const {
        QTest::mouseClick(child<QPushButton>("calculatorButton"), Qt::LeftButton);
        UnitPriceCalculatorDialog *calculator = nullptr;
        if (!QTest::qWaitFor([&] { return (calculator = shownTopLevel<UnitPriceCalculatorDialog>()) != nullptr; }, kPatientWaitMs))
            failCase(QStringLiteral("the calculator did not open"));
        return calculator;
    }

    GoodsDialog *dialog() const { return _dialog; }

    // The result as compact JSON text; "none" when there is none.
    QString resultText() const {
        return _dialog->result() ? JsonUtils::dump(*_dialog->result()) : QStringLiteral("none");
    }

    // Changes the note alone and saves: the result must carry every other field of `stored`
    // exactly, its figures bit for bit and its date text as it stands (null when it had none).
    void checkNoteOnlySaveCarries(const StockRecord &stored, const StockRecordKeys &keys) const {
        note()->setText(QStringLiteral("只改备注"));
        save();
        QCOMPARE(errors(), QStringList(4));
        QVERIFY2(_dialog->result(), "the note-only save was refused");
        const Json &result = *_dialog->result();
        QCOMPARE(result.size(), std::size_t(6));
        QCOMPARE(JsonUtils::optString(result, {"productName"}), std::optional<QString>(stored.productName));
        QVERIFY2(sameHeldFigure(result["quantity"], stored.quantity), result["quantity"].dump().c_str());
        QCOMPARE(JsonUtils::optInt(result, {keys.party}), stored.partyId);
        const bool dated = stored.date && !stored.date->isEmpty();
        QVERIFY(result.contains(keys.date));
        QCOMPARE(JsonUtils::optString(result, {keys.date}), dated ? stored.date : std::nullopt);
        QVERIFY2(sameHeldFigure(result[keys.total], stored.total), result[keys.total].dump().c_str());
        QCOMPARE(JsonUtils::optString(result, {"note"}), std::optional<QString>(QStringLiteral("只改备注")));
    }

private:
    GoodsDialog *_dialog;
};
