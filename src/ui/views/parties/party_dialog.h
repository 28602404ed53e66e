#pragma once

#include "styling/material_colors.h"
#include "styling/material_icon_glyph.h"
#include "utils/json_utils.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/fields/record_form_save.h"

#include <QCoroTask>
#include <QIcon>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class TextFormFieldWithCounter;

// The form in which a customer, supplier or employee is added or changed: a required name of at
// most 30 visual units and a note of at most 200 on two lines. "保存" checks the name and closes
// with {"name": the trimmed name, "note": the trimmed note or null}, after the save it was given
// has gone through (RecordFormSave: a failed save keeps it open as typed); "取消", Escape or a
// press outside close it with no result, whatever was typed.
class PartyDialog : public OverlayDialog {
    Q_OBJECT
public:
    // What tells the three party dialogs apart.
    struct Texts {
        QString addTitle;      // "添加客户"
        QString editTitle;     // "编辑客户"
        QString nameLabel;     // "客户名称"
        QString nameRequired;  // "请输入客户名称"
        MaterialSwatch colour; // the leading icons
        // The name field's leading icon; a person unless said.
        MaterialIcons::Glyph nameIcon = {};
    };

    static constexpr int kNameMaxLength = 30;
    static constexpr int kNoteMaxLength = 200;
    static constexpr const char *kRestoredKey = "restoredEntries";
    static constexpr const char *kRefusalKey = "refusal";

    // `party`: the record to edit as its JSON map ("name", "note", …), or none for a new one.
    // Under kRestoredKey it may list the keys whose texts are the user's own entries, put back
    // over the record as reloaded after another member's change refused their save: those
    // fields are marked (the property "restored"). Under kRefusalKey it may hold why that save
    // was refused, said at the top of the form (reopenedFormNote).
    PartyDialog(QWidget *context, Texts texts, std::optional<Json> party);

    const std::optional<Json> &result() const { return _result; }
    bool isEditing() const { return _party.has_value(); }
    TextFormFieldWithCounter *nameField() const { return _nameController; }
    TextFormFieldWithCounter *noteField() const { return _noteController; }

    // The party dialogs' save action on the two texts: the result map, or none (the name's
    // message shown) when the name is blank.
    std::optional<Json> save();

    // Shows `dialog` over its window and waits until it closes: its result, or none. With a
    // `save`, the dialog runs it on "保存" and stays open until it went through. The dialog is
    // deleted afterwards.
    static QCoro::Task<std::optional<Json>> showAndWait(PartyDialog *dialog, RecordSave save = {});

    bool isSaving() const { return _saving.isSaving(); }
    // While a save is on its way the dialog only closes accepted.
    void done(int result) override;

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    void _build();
    void _onSave();

    Texts _texts;
    std::optional<Json> _party;
    std::optional<Json> _result;
    QLabel *_title = nullptr;
    QFrame *_restoredBox = nullptr;
    TextFormFieldWithCounter *_nameController = nullptr;
    TextFormFieldWithCounter *_noteController = nullptr;
    QPushButton *_saveButton = nullptr;
    QPushButton *_cancelButton = nullptr;
    RecordFormSave _saving;
};

// The result of a party dialog from its two texts: {"name": trimmed, "note": trimmed or null}.
Json partyDialogResult(const QString &name, const QString &note);
