/*
 * Shows a form with a name and a note and turns it into a JSON record. The constructor builds the
 * widgets first, then fills them from a given record and marks the entries listed as restored. A
 * click on save validates the name, builds the record and hands it to _saving, whose callback
 * stores the saved record in _result. showAndWait installs the save operation, shows the dialog
 * and takes its result.
 */
#include "views/parties/party_dialog.h"

#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/fields/form_boxes.h"
#include "widgets/fields/text_form_field_with_counter.h"
#include "widgets/tab_chain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Both texts are trimmed, and a blank note becomes null instead of an empty string: " Ann " with a
// note of spaces gives name "Ann" and note null.
Json partyDialogResult(const QString &name, const QString &note) {
    const QString trimmedNote = note.trimmed();
    Json result = Json::object();
    result["name"] = JsonUtils::toStd(name.trimmed());
    result["note"] = trimmedNote.isEmpty() ? Json(nullptr) : Json(JsonUtils::toStd(trimmedNote));
    return result;
}

PartyDialog::PartyDialog(QWidget *context, Texts texts, std::optional<Json> party)
    : OverlayDialog(context, true), _texts(std::move(texts)), _party(std::move(party)) {
    // Creates the fields and the warning box that the lines below write to, so it has to run
    // first.
    _build();
    if (_party) {
        _nameController->setText(JsonUtils::optString(*_party, {"name"}).value_or(QString()));
        _noteController->setText(JsonUtils::optString(*_party, {"note"}).value_or(QString()));
        const Json *restored = JsonUtils::find(*_party, {kRestoredKey});
        // A missing or non-array value marks nothing, and keys without a field here are skipped:
        // ["note", "phone"] marks only the note.
        for (const Json &key : restored && restored->is_array() ? *restored : Json::array()) {
            TextFormFieldWithCounter *field = key == "name" ? _nameController : key == "note" ? _noteController : nullptr;
            if (field)
                ComponentStyles::setState(field->editor(), "restored", true);
        }
        // The orange marks alone would not say why the form came back or what they mean.
        const QString refusal = JsonUtils::optString(*_party, {kRefusalKey}).value_or(QString());
        setWarningBoxText(_restoredBox, reopenedFormNote(refusal, restored && restored->is_array() && !restored->empty()));
    }
    setInitialFocus(_nameController->editor());
}

void PartyDialog::_build() {
    setObjectName(QStringLiteral("partyDialog"));
    const QString title = isEditing() ? _texts.editTitle : _texts.addTitle;
    setWindowTitle(title);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(16);
    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    ComponentStyles::setRole(_title, "overlayTitle");
    outer->addWidget(_title);
    _restoredBox = makeWarningBox(this, QStringLiteral("restoredEntriesWarning"));
    outer->addWidget(_restoredBox);

    const QString nameRequired = _texts.nameRequired;
    // Tests the trimmed text because partyDialogResult trims too; a name of spaces would otherwise
    // be saved as empty. The message is captured by value, so the check does not refer to the
    // dialog.
    const auto nameCheck = [nameRequired](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return nameRequired;
        return std::nullopt;
    };
    _nameController = new TextFormFieldWithCounter(kNameMaxLength, InputDecoration{_texts.nameLabel}, nameCheck, {}, 1);
    // The field is created without a parent; from here the dialog owns it and deletes it.
    _nameController->setParent(this);
    _nameController->setObjectName(QStringLiteral("nameField"));
    const MaterialIcons::Glyph nameIcon = _texts.nameIcon ? _texts.nameIcon : MaterialIcons::Glyph("person");
    _nameController->lineEdit()->addAction(MaterialIcons::icon(nameIcon, _texts.colour.primary(), 20), QLineEdit::LeadingPosition);

    _noteController = new TextFormFieldWithCounter(kNoteMaxLength, InputDecoration{QStringLiteral("备注")}, {}, {}, 2);
    _noteController->setParent(this);
    _noteController->setObjectName(QStringLiteral("noteField"));
    _noteController->setLeadingIcon(MaterialIcons::icon("note", _texts.colour.primary(), 20));

    for (TextFormFieldWithCounter *field : {_nameController, _noteController}) {
        ComponentStyles::setRole(field->editor(), "outlinedText");
        if (auto *label = field->findChild<QLabel *>(QStringLiteral("fieldLabel")))
            ComponentStyles::setRole(label, "fieldCaption");
        outer->addWidget(field);
    }

    const DialogButtonRow actions =
        makeDialogButtonRow(this, {QStringLiteral("保存"), "saveButton", "accentButton"},
                            {QStringLiteral("取消"), "cancelButton", "outlinedAccentButton"});
    _saveButton = actions.left;
    _cancelButton = actions.right;
    // Enter in the name field saves, as the dialog's main action.
    _saveButton->setDefault(true);
    outer->addWidget(actions.row);
    _saving.setUp(this, actions);

    connect(_saveButton, &QPushButton::clicked, this, &PartyDialog::_onSave);
    connect(_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setTabChain({_nameController->editor(), _noteController->editor(), _saveButton, _cancelButton});
}

// Only the name is validated, as the note field is given no check. Nothing is stored or closed
// here; an empty return means the name was refused.
std::optional<Json> PartyDialog::save() {
    if (!_nameController->validate())
        return std::nullopt;
    return partyDialogResult(_nameController->text(), _noteController->text());
}

void PartyDialog::_onSave() {
    std::optional<Json> result = save();
    if (!result)
        return;
    // The callback receives the record as saved, and that one, not the form's own, becomes
    // _result.
    _saving.finish(std::move(*result), [this](Json saved) { _result = std::move(saved); });
}

// QDialog sends both accept and reject through done, so cancelling also ends up here. While
// _saving holds the dialog open the request is dropped.
void PartyDialog::done(int result) {
    if (_saving.holdsOpen(result))
        return;
    OverlayDialog::done(result);
}

QSize PartyDialog::maximumSizeFor(const QSize &windowSize) const {
    // The width is 90% of the window up to 440: a window 400 wide gives 360, one 1000 wide gives
    // 440. The height leaves 48 pixels free but never drops below 240, which wins in windows lower
    // than 288.
    return QSize(qMin(440, int(windowSize.width() * 0.9)), qMax(240, windowSize.height() - 48));
}

QCoro::Task<std::optional<Json>> PartyDialog::showAndWait(PartyDialog *dialog, RecordSave save) {
    // Set before the dialog is shown, so the save operation is in place for the first click.
    dialog->_saving.setSave(std::move(save));
    co_return co_await showAndTake(dialog, [](PartyDialog &d) { return d.result(); });
}
