/*
 * Runs the form that adds or edits one money record, leaving the amount part to subclasses through
 * virtual hooks. The constructor puts defaults or the stored record into plain members, build
 * creates the widgets from them, and the user's picks are written back into the same members.
 * _save checks those members, assembles a JSON object and passes it to _saving, which hands back
 * what is kept as the result. Reopened entries and lists read late write to both members and
 * widgets, so build must have run before either.
 */
#include "screens/money_records/money_dialog.h"

#include "app/page_guard.h"
#include "books/goods_entry_rules.h"
#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/dates/record_day.h"
#include "utils/detached.h"
#include "utils/money_utils.h"
#include "utils/read_typed_number.h"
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
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QDate kFirstPickableDay(2020, 1, 1);

// These display texts are also the values: _paymentMethod holds such a text, the picker is
// searched by it, and _save writes it into the result.
QStringList paymentMethods() {
    return {PaymentMethod(PaymentMethod::cash).displayText(), PaymentMethod(PaymentMethod::wechat).displayText(),
            PaymentMethod(PaymentMethod::bankCard).displayText()};
}

// A caption over a field, in a column of its own.
QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(makeFieldCaption(caption, box));
    // The field may arrive with another parent; from here on it belongs to the box and goes with
    // it.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

} // namespace

// Gives none for text that does not read as a number, otherwise the value rounded to the cent, so
// checks and results built on it see the same figure.
std::optional<double> typedMoney(const QString &text) {
    const std::optional<double> value = readTypedNumber(text);
    if (!value)
        return std::nullopt;
    return MoneyUtils::roundToMoney(*value);
}

MoneyDialog::MoneyDialog(QWidget *context, Kind kind, QList<Party> parties, QList<Employee> employees,
                         std::optional<MoneyRecordFields> record, const Clock &clock)
    : OverlayDialog(context, true), _kind(std::move(kind)), _parties(std::move(parties)),
      _employees(std::move(employees)), _record(std::move(record)), _clock(clock ? clock : systemClock()) {
    // Only members are set here, as no widget exists yet. Today and cash come first, so that a
    // record overrides just what it supplies and an add keeps both.
    _selectedDate = DayRange::today(_clock);
    _paymentMethod = PaymentMethod(PaymentMethod::cash).displayText();
    if (_record)
        _prefill(*_record);
}

// Returns the first objection, or none when the text is acceptable. The order matters: blank text
// would otherwise be reported as an invalid number. Negative amounts are not refused for their
// sign, since they stand for money going the other way.
std::optional<QString> MoneyDialog::amountTextCheck(const QString &text, const QString &emptyText,
                                                    const QString &invalidText) {
    if (text.trimmed().isEmpty())
        return emptyText;
    const std::optional<double> amount = typedMoney(text);
    if (!amount)
        return invalidText;
    // Compared after rounding, so a typed 0.004 becomes 0 and is refused too.
    if (*amount == 0)
        return QStringLiteral("金额不能为0");
    // Checks the text as typed, not the rounded amount.
    return typedNumberLimitError(text);
}

ValidatedLineField *MoneyDialog::makeAmountField(QWidget *parent, const QString &label, const QString &emptyText) const {
    // The check keeps its own copy of emptyText because the field runs it long after this call has
    // returned. It captures no dialog, as amountTextCheck is static.
    auto *field = new ValidatedLineField(
        [emptyText](const QString &text) {
            return amountTextCheck(text, emptyText, QStringLiteral("请输入有效的金额"));
        },
        InputDecoration{label, label}, parent);
    field->setObjectName(QStringLiteral("amountField"));
    field->setLeadingIcon(MaterialIcons::icon("currency_yen", _kind.accent, 20));
    // A hint for input methods such as on-screen keyboards. It filters nothing itself, so the
    // check above is still needed.
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QDate MoneyDialog::firstPickableDay() const { return kFirstPickableDay; }

// Asks the clock on each call, so a form left open past midnight offers the new day as well.
QDate MoneyDialog::lastPickableDay() const { return DayRange::today(_clock); }

void MoneyDialog::_prefill(const MoneyRecordFields &record) {
    // A stored date that does not read as a day is shown as stored, today's date staying only
    // as the picker's starting day; one outside the picker's days stays as it is unless the
    // user picks another.
    if (const std::optional<QDate> day = recordDay(record.date))
        _selectedDate = *day;
    _paymentMethod = record.paymentMethod.displayText();
    _prefillChoices(record);
}

// Selects the record's party and handler only if the current lists hold them; otherwise the
// selection is left alone and a warning text is prepared. It never clears an earlier selection, so
// a second run, after lists were read late, relies on readListsFirst having reset both.
void MoneyDialog::_prefillChoices(const MoneyRecordFields &record) {
    const auto listed = [](const QList<Party> &parties, std::optional<qint64> id) {
        // An id of 0 means none, just like a missing one, and is not looked up.
        if (!id || *id == 0)
            return false;
        for (const Party &party : parties)
            if (party.id == *id)
                return true;
        return false;
    };
    const bool partyListed = listed(_parties, record.partyId);
    if (partyListed)
        _selectedParty = record.partyId;
    _partyWarning = GoodsEntryRules::missingPartyText(_kind.partyNoun, record.partyId, partyListed);
    const bool employeeListed = listed(_employees, record.employeeId);
    if (employeeListed)
        _selectedEmployee = record.employeeId;
    _employeeWarning = GoodsEntryRules::missingPartyText(QStringLiteral("员工"), record.employeeId, employeeListed);
}

void MoneyDialog::build() {
    setObjectName(QStringLiteral("moneyDialog"));
    const RecordFormFrame frame = makeRecordFormFrame(this, isEditing() ? _kind.editTitle : _kind.addTitle);
    _title = frame.title;
    _scroll = frame.scroll;
    _body = frame.body;
    QVBoxLayout *column = frame.column;

    _restoredBox = makeWarningBox(_body, QStringLiteral("restoredEntriesWarning"));
    column->addWidget(_restoredBox);
    _dateField = new QPushButton(_body);
    _dateField->setObjectName(QStringLiteral("dateField"));
    _dateField->setMinimumHeight(40);
    _dateField->setIcon(MaterialIcons::icon("calendar_today", _kind.accent, 20));
    _dateField->setCursor(Qt::PointingHandCursor);
    ComponentStyles::setRole(_dateField, "dateField");
    addTrailingArrow(_dateField);
    column->addWidget(captioned(_kind.dateLabel, _dateField, _body));

    _partyWarningBox = makeWarningBox(_body, QStringLiteral("partyWarning"));
    column->addWidget(_partyWarningBox);
    const QString choose = QStringLiteral("选择") + _kind.partyNoun;
    _partyPicker = new SearchableDropdownFormField(
        InputDecoration{choose}, choose, dropdownItemsById(_parties),
        [this](const QVariant &value) {
            // A new choice settles the warning about the stored party, so the two change together.
            _selectedParty = value.toLongLong();
            _partyWarning.reset();
            _showWarnings();
        },
        _selectedParty ? QVariant(*_selectedParty) : QVariant(), {}, _body);
    _partyPicker->setObjectName(QStringLiteral("partyPicker"));
    _partyPicker->setLeadingIcon(
        MaterialIcons::icon(_kind.partyIcon ? _kind.partyIcon : MaterialIcons::Glyph("person"), _kind.accent, 20));
    outlinePicker(_partyPicker);
    column->addWidget(_partyPicker);
    column->addWidget(makeInfoBox(_body, QStringLiteral("signHint"), _kind.hint));

    // The subclass creates its fields here. This has to precede the tab chain below, where
    // amountTabStops hands over those same widgets.
    buildAmountFields(_body, column);

    _employeeWarningBox = makeWarningBox(_body, QStringLiteral("employeeWarning"));
    column->addWidget(_employeeWarningBox);
    column->addWidget(_buildChoiceRow(_body));

    _note = addNoteField(frame, _record ? _record->note.value_or(QString()) : QString(), _kind.accent);
    const DialogButtonRow actions = finishRecordForm(this, frame);
    _actions = actions.row;
    _saveButton = actions.left;
    _cancelButton = actions.right;
    _saving.setUp(this, actions);

    // A click handler cannot wait for the picker, so the coroutine is started detached, with a
    // text to put before a failure.
    connect(_dateField, &QPushButton::clicked, this,
            [this] { detached(_selectDate(), QStringLiteral("选择日期失败: ")); });
    connect(_saveButton, &QPushButton::clicked, this, &MoneyDialog::_save);

    // Follows the layout from top to bottom, with the subclass's amount fields between party and
    // handler. A widget added to the form needs its place here too.
    QList<QWidget *> chain{_dateField, _partyPicker};
    chain << amountTabStops();
    chain << QList<QWidget *>{_employeePicker, _paymentPicker, _note->editor(), _saveButton, _cancelButton};
    setTabChain(chain);
    // Shows what the constructor worked out before there were widgets: the date text and any
    // warning about a missing party or handler.
    _dateField->setText(_dateText());
    _showWarnings();
}

QWidget *MoneyDialog::_buildChoiceRow(QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const auto combo = [&](const char *name) {
        auto *box = new QComboBox(row);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumHeight(40);
        ComponentStyles::setRole(box, "filledCombo");
        return box;
    };
    // The first entry, "经办人" in grey, stands for no handler.
    _employeePicker = combo("employeePicker");
    _employeePicker->addItem(QStringLiteral("经办人"), QVariant());
    _fillEmployeePicker();
    _paymentPicker = combo("paymentPicker");
    _paymentPicker->addItems(paymentMethods());
    // findText gives -1 for a text that is not listed, and that index would leave the box blank;
    // qMax turns it into the first entry.
    _paymentPicker->setCurrentIndex(qMax(0, _paymentPicker->findText(_paymentMethod)));
    // activated fires only when the user chooses, so indexes set from code leave the selection and
    // its warning alone. Row 0 carries an invalid QVariant, which becomes no handler.
    connect(_employeePicker, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _employeePicker->itemData(index);
        _selectedEmployee = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        _employeeWarning.reset();
        _showWarnings();
    });
    connect(_paymentPicker, &QComboBox::activated, this,
            [this](int index) { _paymentMethod = _paymentPicker->itemText(index); });
    addFieldIcons(_employeePicker, MaterialIcons::icon("badge", _kind.accent, 20), QColor());
    addFieldIcons(_paymentPicker,
                  MaterialIcons::icon(_kind.paymentIcon ? _kind.paymentIcon : MaterialIcons::Glyph("payment"), _kind.accent, 20),
                  QColor());
    for (QComboBox *box : {_employeePicker, _paymentPicker}) {
        QWidget *cell = captioned(box == _employeePicker ? QStringLiteral("经办人") : _kind.paymentLabel, box, row);
        // Equal widths, whatever the texts.
        QSizePolicy policy = cell->sizePolicy();
        // Ignored drops the cells' size hints, which leaves the equal stretch of 1 to divide the
        // row.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        cell->setSizePolicy(policy);
        layout->addWidget(cell, 1, Qt::AlignTop);
    }
    return row;
}

// Rebuilds the picker from _employees and shows _selectedEmployee, so both must be up to date
// before the call. The entry for no handler has to stay at row 0, because the fallbacks here and
// elsewhere use that index.
void MoneyDialog::_fillEmployeePicker() {
    // Clearing and refilling moves the current index several times; the blocker keeps those steps
    // from reaching listeners.
    const QSignalBlocker blocker(_employeePicker);
    _employeePicker->clear();
    _employeePicker->addItem(QStringLiteral("经办人"), QVariant());
    _employeePicker->setItemData(0, QColor(MaterialColors::grey.shade(600)), Qt::ForegroundRole);
    for (const Employee &employee : _employees)
        _employeePicker->addItem(employee.name, employee.id);
    _employeePicker->setCurrentIndex(_selectedEmployee ? qMax(0, _employeePicker->findData(*_selectedEmployee)) : 0);
}

// Empties both choices and their warnings, then has the lists read; _takeLists works the choices
// out again from the record. Without a reader, or while a bar already holds the form, the call
// does nothing, so no second read is started.
void MoneyDialog::readListsFirst(MoneyListsRead read) {
    if (UnreadListsBar::holds(_listsBar) || !read)
        return;
    // What the empty lists made of an edited record (its party and handler gone) is not known.
    _selectedParty.reset();
    _selectedEmployee.reset();
    _partyWarning.reset();
    _employeeWarning.reset();
    _partyPicker->setInitialValue(QVariant());
    _employeePicker->setCurrentIndex(0);
    _showWarnings();
    // The read can finish after the dialog is destroyed; the QPointer is then null and the lists
    // are dropped.
    const QPointer<MoneyDialog> self(this);
    _listsBar = UnreadListsBar::holdOffUntilRead<MoneyPickLists>(
        static_cast<QVBoxLayout *>(_body->layout()), _kind.partyNoun + QStringLiteral("和员工列表"),
        {_partyPicker, _employeePicker, _saveButton}, std::move(read), [self](MoneyPickLists lists) {
            if (self)
                self->_takeLists(std::move(lists));
        });
}

// The order matters: the new lists are stored first because _prefillChoices searches them, and the
// pickers are filled last because they show the selection it makes. For an add there is no record,
// so nothing is preselected.
void MoneyDialog::_takeLists(MoneyPickLists lists) {
    _parties = std::move(lists.parties);
    _employees = std::move(lists.employees);
    if (_record)
        _prefillChoices(*_record);
    _partyPicker->setItems(dropdownItemsById(_parties));
    _partyPicker->setInitialValue(_selectedParty ? QVariant(*_selectedParty) : QVariant());
    _fillEmployeePicker();
    _showWarnings();
    // Warnings that appear here change the height the form needs.
    placeAgain();
}

// Writes both boxes from _partyWarning and _employeeWarning, so code that changes either calls
// this afterwards. The members hold only the finding; the request to choose again is added here,
// and no warning is passed on as an empty text.
void MoneyDialog::_showWarnings() {
    setWarningBoxText(_partyWarningBox, _partyWarning ? *_partyWarning + QStringLiteral("，请重新选择") + _kind.partyNoun
                                                      : QString());
    setWarningBoxText(_employeeWarningBox,
                      _employeeWarning ? *_employeeWarning + QStringLiteral("，请重新选择经办人") : QString());
}

QCoro::Task<> MoneyDialog::_selectDate() {
    // The dialog may be gone by the time the picker answers. That is why self is tested first
    // after the wait, before any member is read.
    const PageGuard self(this);
    const std::optional<QDate> day =
        co_await DatePickerDialog::pick(this, _selectedDate, firstPickableDay(), lastPickableDay(), _kind.accent);
    // Over a date shown as stored, any picked day (today's too) replaces it.
    if (!self || !day || (*day == _selectedDate && !_dateShownAsStored()))
        co_return;
    _selectedDate = *day;
    // From here _save writes the picked day instead of the stored text. Picking the day already
    // shown returns earlier, so a stored date that also holds more than the day is not shortened
    // by it.
    _datePicked = true;
    _dateField->setText(_dateText());
}

// True only for an edit whose stored date does not read as a day and for which none was picked.
// _selectedDate then holds the starting day of the picker, not the record's date, and must not be
// shown as such.
bool MoneyDialog::_dateShownAsStored() const { return _record && !_datePicked && !recordDay(_record->date); }

QString MoneyDialog::_dateText() const {
    if (!_dateShownAsStored())
        return _selectedDate.toString(QStringLiteral("yyyy-MM-dd"));
    // Trimmed for display only; _save hands back the stored text with its spaces.
    const QString stored = _record->date.trimmed();
    return stored.isEmpty() ? QStringLiteral("日期未知") : stored;
}

void MoneyDialog::_save() {
    // Lists not read are no empty lists: nothing is checked against them, nothing saved.
    if (UnreadListsBar::holds(_listsBar))
        return;
    // The checks run in the order party, amount, payment method, and the first refusal skips the
    // rest, so the user sees one message at a time.
    std::optional<QString> refusal;
    if (!_selectedParty)
        refusal = QStringLiteral("请选择") + _kind.partyNoun;
    if (!refusal)
        refusal = amountCheck();
    if (!refusal && _paymentMethod.isEmpty())
        refusal = QStringLiteral("请选择") + _kind.paymentLabel;
    if (refusal) {
        // Over this dialog, which stays open with everything entered.
        showErrorDialog(this, *refusal, QStringLiteral("保存失败"));
        return;
    }
    // A false return ends the save without a message from here, unlike amountCheck, whose text
    // goes into the error dialog.
    if (!validateAmountFields())
        return;
    // The date and party keys depend on the kind, for income "incomeDate" and "customerId"; the
    // handler, payment and note keys are fixed.
    const MoneyRecordKeys &keys = *_kind.keys;
    Json result = Json::object();
    if (_record && !_datePicked) {
        // Not picked: the stored text as it stands, or none, so that the edit leaves it alone.
        result[keys.date] = _record->date.trimmed().isEmpty() ? Json() : Json(JsonUtils::toStd(_record->date));
    } else {
        result[keys.date] = JsonUtils::toStd(_selectedDate.toString(QStringLiteral("yyyy-MM-dd")));
    }
    // Can be read without a test, since a missing party was refused above.
    result[keys.party] = *_selectedParty;
    writeAmounts(result);
    // No handler is written as null. For income, a create keeps that as none and an update turns
    // it into 0.
    result["employeeId"] = _selectedEmployee ? Json(*_selectedEmployee) : Json();
    result["paymentMethod"] = JsonUtils::toStd(_paymentMethod);
    // A note of nothing but spaces counts as none and is written as null.
    const QString note = _note->text().trimmed();
    result["note"] = note.isEmpty() ? Json() : Json(JsonUtils::toStd(note));
    // The result is not set here but in the callback, with the object _saving hands back, which
    // need not be the one passed in.
    _saving.finish(std::move(result), [this](Json saved) { _result = std::move(saved); });
}

void MoneyDialog::markRestored(QWidget *widget) {
    if (widget)
        ComponentStyles::setState(widget, "restored", true);
}

// Puts back only what the user had changed, found by comparing the entered values with those the
// form started from. Other fields keep the present prefill: if the note was "a" before and as
// entered, and the record now says "b", the form shows "b".
void MoneyDialog::restoreEntries(const MoneyEntries &entries) {
    const MoneyRecordKeys &keys = *_kind.keys;
    const Json &entered = entries.entered;
    const MoneyRecordFields &before = entries.before;
    bool restored = false;
    const std::optional<QDate> day = recordDay(JsonUtils::optString(entered, {keys.date}).value_or(QString()));
    // An entered date that does not read as a day is skipped. Days are compared, not texts, so a
    // different spelling of the same day is no change.
    if (day && day != recordDay(before.date)) {
        _selectedDate = *day;
        _datePicked = true;
        _dateField->setText(_dateText());
        markRestored(_dateField);
        restored = true;
    }
    const std::optional<qint64> party = JsonUtils::optInt(entered, {keys.party});
    if (party && party != before.partyId) {
        _selectedParty = party;
        _partyWarning.reset();
        _partyPicker->setInitialValue(QVariant(*party));
        markRestored(_partyPicker);
        restored = true;
    }
    // restoreAmounts has to stand on the left: with restored first, || would skip the call as soon
    // as the date or party had been restored, and the amounts would be lost.
    restored = restoreAmounts(entered, before) || restored;
    const std::optional<qint64> employee = JsonUtils::optInt(entered, {"employeeId"});
    // Null and 0 both mean no handler and compare as equal. A handler the user had removed does
    // count as a change: 7 before and null entered leads back to row 0.
    if (employee.value_or(0) != before.employeeId.value_or(0)) {
        _selectedEmployee = employee.value_or(0) == 0 ? std::nullopt : employee;
        _employeeWarning.reset();
        _employeePicker->setCurrentIndex(_selectedEmployee ? qMax(0, _employeePicker->findData(*_selectedEmployee)) : 0);
        markRestored(_employeePicker);
        restored = true;
    }
    const QString payment = JsonUtils::optString(entered, {"paymentMethod"}).value_or(QString());
    // An empty method counts as not entered, since the form has no choice for none.
    if (!payment.isEmpty() && payment != before.paymentMethod.displayText()) {
        _paymentMethod = payment;
        _paymentPicker->setCurrentIndex(qMax(0, _paymentPicker->findText(payment)));
        markRestored(_paymentPicker);
        restored = true;
    }
    const QString note = JsonUtils::optString(entered, {"note"}).value_or(QString());
    // The earlier note is trimmed because _save trims the entered one; otherwise a stored "abc "
    // would differ from an untouched "abc". An empty entered note is restored as well when there
    // was one before.
    if (note != before.note.value_or(QString()).trimmed()) {
        _note->setText(note);
        markRestored(_note->editor());
        restored = true;
    }
    _showWarnings();
    // Comes last, when it is known whether anything was restored; the note is made from that and
    // from the earlier refusal.
    setWarningBoxText(_restoredBox, reopenedFormNote(entries.refusal, restored));
}

QSize MoneyDialog::maximumSizeFor(const QSize &windowSize) const { return formDialogMaximumSize(windowSize); }

int MoneyDialog::contentHeightFor(int width) const {
    // The whole form, not the visible part of its scroll area.
    return scrollingFormHeight(layout(), _title, _body, _actions, width);
}

// When _saving holds the dialog open for this result, the request to close is dropped and the form
// stays with its entries.
void MoneyDialog::done(int result) {
    if (_saving.holdsOpen(result))
        return;
    OverlayDialog::done(result);
}

// Needs a dialog that is already built. The save function is set before the dialog is shown, so
// the first press on save finds it, and the result is taken from the dialog itself once it has
// finished.
QCoro::Task<std::optional<Json>> MoneyDialog::showAndWait(MoneyDialog *dialog, RecordSave save,
                                                          std::optional<MoneyEntries> entries, MoneyListsRead readLists) {
    dialog->_saving.setSave(std::move(save));
    if (entries)
        dialog->restoreEntries(*entries);
    if (readLists)
        dialog->readListsFirst(std::move(readLists));
    co_return co_await showAndTake(dialog, [](MoneyDialog &d) { return d.result(); });
}
