/*
 * Runs a form dialog's save, if it has one, as a coroutine and accepts the dialog once it reports
 * true. setUp must come before finish, which uses the dialog and buttons stored there. While
 * `_saving` is set, a second finish does nothing.
 */
#include "widgets/fields/record_form_save.h"

#include "utils/detached.h"

#include <QDialog>
#include <QPushButton>

void RecordFormSave::setUp(QDialog *dialog, DialogButtonRow buttons, QString savingText) {
    _dialog = dialog;
    _buttons = buttons;
    // Read from the button, so it must already have its caption; the end of a save puts it back.
    _idleText = buttons.left->text();
    _savingText = std::move(savingText);
}

bool RecordFormSave::holdsOpen(int result) const { return _saving && result != QDialog::Accepted; }

void RecordFormSave::finish(Json result, std::function<void(Json)> keep) {
    if (_saving)
        return;
    if (!_save) {
        keep(std::move(result));
        _dialog->accept();
        return;
    }
    detached(_run(std::move(result), std::move(keep)), QStringLiteral("保存失败: "));
}

QCoro::Task<> RecordFormSave::_run(Json result, std::function<void(Json)> keep) {
    // The gate lives in its dialog: it is touched again only while the dialog is.
    const QPointer<QDialog> dialog = _dialog;
    _showSaving(true);
    // A copy in the coroutine's frame keeps the function alive while it is awaited, even if the
    // dialog goes.
    const RecordSave save = _save;
    const bool saved = co_await save(result);
    if (!dialog)
        co_return;
    _showSaving(false);
    if (!saved)
        co_return;
    keep(std::move(result));
    dialog->accept();
}

void RecordFormSave::_showSaving(bool saving) {
    _saving = saving;
    _buttons.left->setText(saving ? _savingText : _idleText);
    _buttons.left->setEnabled(!saving);
    _buttons.right->setEnabled(!saving);
}
