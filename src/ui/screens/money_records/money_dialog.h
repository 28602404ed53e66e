#pragma once

#include "models/records/money_record_fields.h"
#include "models/records/party.h"
#include "styling/material_icon_glyph.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/fields/record_form_save.h"

#include <QColor>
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
class QVBoxLayout;
class SearchableDropdownFormField;
class TextFormFieldWithCounter;
class UnreadListsBar;
class ValidatedLineField;

// The lists a money form picks from.
struct MoneyPickLists {
    QList<Party> parties;
    QList<Employee> employees;
};
// Reads the lists of a money form that its screen could not read (MoneyDialog::readListsFirst);
// empty when the screen's lists are whole.
using MoneyListsRead = std::function<QCoro::Task<MoneyPickLists>()>;
// The entries of an edit that another member's change refused (see RecordListScreen::editKeepingRefused).
using MoneyEntries = RefusedEntries<MoneyRecordFields>;

// The form in which a money record (income from a customer, a remittance to a supplier) is
// added or changed. It holds what both share: the date field (a picker from 2020-01-01 to
// today), the warning about a party that is gone and the party picker, a light blue hint, the
// employee warning, the handler ("经办人" first, meaning none) and payment-method drop-downs,
// and the note. The amount fields between the hint and the employee warning are the concrete
// dialog's own, and so are their save checks, validators and result values.
//
// It reads nothing from storage (lists its screen could not read come through the screen's read
// of them: readListsFirst). "保存" runs the save checks in order, the first failure shown
// in a "保存失败" alert over the dialog, which stays open as it is; then the field validators,
// each showing its message under its field; only then does it close with `result()`, keyed by
// the record's JSON names in the record's order. "取消", Escape or a press outside close it
// with no result.
//
// An edit's date that the user did not pick comes back as the stored text (null when none was
// stored), and one that names no day shows as stored ("日期未知" when missing), never as
// today's. The concrete dialogs hold their amounts the same way: left as prefilled, they are
// neither checked nor rewritten.
class MoneyDialog : public OverlayDialog {
    Q_OBJECT
public:
    struct Kind {
        QString addTitle;     // "添加进账记录"
        QString editTitle;    // "编辑进账记录"
        QString dateLabel;    // "进账日期"
        QString partyNoun;    // "客户": "选择客户", "请选择客户", "原客户已被删除"
        QString hint;         // "正数表示进账，负数表示退款"
        QString paymentLabel; // "付款方式": also "请选择付款方式"
        QColor accent;        // the icons and the picker
        const MoneyRecordKeys *keys = nullptr;
        MaterialIcons::Glyph partyIcon{};   // at the start of the party picker; none: a person
        MaterialIcons::Glyph paymentIcon{}; // at the start of the payment method; none: a card
    };

    // The entered fields; none until "保存" passed every check.
    const std::optional<Json> &result() const { return _result; }
    bool isEditing() const { return _record.has_value(); }
    QDate selectedDate() const { return _selectedDate; }
    std::optional<qint64> selectedParty() const { return _selectedParty; }
    std::optional<qint64> selectedEmployee() const { return _selectedEmployee; }
    QString paymentMethod() const { return _paymentMethod; }
    // The first and last day the date picker offers.
    QDate firstPickableDay() const;
    QDate lastPickableDay() const;

    // Shows `dialog` over its window and waits until it closes: its result, or none. With a
    // `save`, the dialog runs it on "保存" and stays open until it went through (RecordFormSave).
    // The dialog is deleted afterwards.
    // With `entries`, the user's entries of a refused save are put back first (restoreEntries).
    // With `readLists`, the lists it was given are not whole: readListsFirst.
    static QCoro::Task<std::optional<Json>> showAndWait(MoneyDialog *dialog, RecordSave save = {},
                                                        std::optional<MoneyEntries> entries = std::nullopt,
                                                        MoneyListsRead readLists = {});

    // For lists the screen could not read: the form reads them itself with `read` (UnreadListsBar),
    // its party and handler pickers and "保存" off until they came; then it fills them and, for
    // an edit, chooses the record's party and handler as if opened with them. Meanwhile an
    // edited record's party or handler is not called gone: that is not known.
    void readListsFirst(MoneyListsRead read);

    // Puts back each field whose entry differs from what this form showed of `entries.before`,
    // over the record this form was opened with, and marks it (the property "restored"); a note
    // above the fields says so. Fields the user left alone keep the reloaded record's values.
    void restoreEntries(const MoneyEntries &entries);

    bool isSaving() const { return _saving.isSaving(); }
    // While a save is on its way the dialog only closes accepted.
    void done(int result) override;

protected:
    MoneyDialog(QWidget *context, Kind kind, QList<Party> parties, QList<Employee> employees,
                std::optional<MoneyRecordFields> record, const Clock &clock);

    // Builds the form; the concrete dialog calls it at the end of its constructor, once its
    // own parts can be asked for.
    void build();

    // Adds the amount fields to `column` (children of `parent`).
    virtual void buildAmountFields(QWidget *parent, QVBoxLayout *column) = 0;
    // The save checks of the amount fields, the first failing one's message; none when all pass.
    virtual std::optional<QString> amountCheck() const = 0;
    // Runs the amount fields' validators, each showing its message; false when any failed.
    virtual bool validateAmountFields() = 0;
    // Writes the amount values into `result`, after the party key.
    virtual void writeAmounts(Json &result) const = 0;
    // The amount fields in Tab order.
    virtual QList<QWidget *> amountTabStops() const = 0;
    // Puts back the amounts of `entered` that differ from `before`'s, marked (markRestored);
    // true when any came back.
    virtual bool restoreAmounts(const Json &entered, const MoneyRecordFields &before) = 0;
    static void markRestored(QWidget *widget);

    // The signed amount field ("amountField") labelled and hinted `label`; its validator says
    // `emptyText` for an empty text, "请输入有效的金额" for no number, "金额不能为0" for an amount
    // that is 0 to the cent.
    ValidatedLineField *makeAmountField(QWidget *parent, const QString &label, const QString &emptyText) const;
    // The save checks of an amount text: `emptyText`, `invalidText` for no number, "金额不能为0".
    static std::optional<QString> amountTextCheck(const QString &text, const QString &emptyText,
                                                  const QString &invalidText);

    const Kind &kind() const { return _kind; }
    const std::optional<MoneyRecordFields> &record() const { return _record; }

    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    void _prefill(const MoneyRecordFields &record);
    // The record's party and handler, among the lists.
    void _prefillChoices(const MoneyRecordFields &record);
    void _fillEmployeePicker();
    void _takeLists(MoneyPickLists lists);
    QWidget *_buildChoiceRow(QWidget *parent);
    void _showWarnings();
    QCoro::Task<> _selectDate();
    // Whether the field shows the edited record's stored date as it stands: a date that is
    // missing or names no day, which the user has not replaced by picking one.
    bool _dateShownAsStored() const;
    QString _dateText() const;
    void _save();

    Kind _kind;
    QList<Party> _parties;
    QList<Employee> _employees;
    std::optional<MoneyRecordFields> _record;
    Clock _clock;

    QDate _selectedDate;
    bool _datePicked = false; // an edit keeps its stored date text until the user picks a day
    std::optional<qint64> _selectedParty;
    std::optional<qint64> _selectedEmployee;
    QString _paymentMethod;
    std::optional<QString> _partyWarning;
    std::optional<QString> _employeeWarning;
    std::optional<Json> _result;

    QLabel *_title = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
    QWidget *_actions = nullptr;
    QPushButton *_dateField = nullptr;
    QFrame *_restoredBox = nullptr;
    QFrame *_partyWarningBox = nullptr;
    SearchableDropdownFormField *_partyPicker = nullptr;
    QFrame *_employeeWarningBox = nullptr;
    QComboBox *_employeePicker = nullptr;
    QComboBox *_paymentPicker = nullptr;
    TextFormFieldWithCounter *_note = nullptr;
    QPushButton *_saveButton = nullptr;
    QPushButton *_cancelButton = nullptr;
    QPointer<UnreadListsBar> _listsBar; // holds the form off while the lists are not whole
    RecordFormSave _saving;
};

// A typed amount read to the cent (MoneyUtils::roundToMoney of readTypedNumber); none for a
// text that is no number.
std::optional<double> typedMoney(const QString &text);
