#pragma once

#include "utils/json_utils.h"
#include "widgets/dialogs/dialog_button_row.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

class QDialog;

// What the user entered in an edit form that another member's change refused: the form's result
// and the record the form was opened with. The form opens again over the record as reloaded
// with these entries put back (GoodsDialog::restoreEntries, MoneyDialog::restoreEntries).
template <typename Record>
struct RefusedEntries {
    Json entered;
    Record before;
    // Why the save was refused, said at the top of the reopened form (reopenedFormNote).
    QString refusal = {};
};

// The save a form dialog (a record, a product, a customer ...) runs itself before it closes,
// given what was entered: true when it went through, or when its outcome cannot be known (the
// list then reloads and shows what the server holds); false when it failed, with the failure
// already shown.
using RecordSave = std::function<QCoro::Task<bool>(Json result)>;

// Keeps a form dialog open while its save is on its way, so that a failed save gives back
// everything the user typed: "保存" reads "保存中..." and, like "取消", is off, and the dialog
// cannot be closed meanwhile (the dialog's `done` refuses what `holdsOpen` names).
// The dialog closes (accepted) once the save went through, and stays open as it was when it
// failed. Without a save the dialog closes at once, as a plain form.
class RecordFormSave {
public:
    RecordFormSave() = default;
    // `savingText` is what the main button reads while the save is on its way.
    void setUp(QDialog *dialog, DialogButtonRow buttons, QString savingText = QStringLiteral("保存中..."));
    void setSave(RecordSave save) { _save = std::move(save); }
    bool isSaving() const { return _saving; }
    bool hasSave() const { return bool(_save); }
    // Whether the dialog's `done(result)` must be refused: anything but accepting while saving.
    bool holdsOpen(int result) const;

    // Saves `result` and then hands it to `keep` and accepts the dialog.
    void finish(Json result, std::function<void(Json)> keep);

private:
    QCoro::Task<> _run(Json result, std::function<void(Json)> keep);
    void _showSaving(bool saving);

    QPointer<QDialog> _dialog;
    DialogButtonRow _buttons{};
    QString _idleText;
    QString _savingText;
    RecordSave _save;
    bool _saving = false;
};
