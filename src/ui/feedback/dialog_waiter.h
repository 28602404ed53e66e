#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <type_traits>

class QDialog;

// Waits for a dialog opened with open() to finish. A dialog destroyed before it finishes (its
// screen was closed) counts as rejected, so the waiting coroutine always goes on.
class DialogWaiter : public QObject {
    Q_OBJECT
public:
    static QCoro::Task<int> finished(QDialog *dialog);

signals:
    void done(int result);

private:
    explicit DialogWaiter(QDialog *dialog);
};

// Shows `dialog` with its `showOverWindow()`, waits until it closes and hands back what `take`
// reads from it then (a default value when the dialog was destroyed first); the dialog is
// deleted afterwards.
//
//   std::optional<QDate> day = co_await showAndTake(picker, [](DatePickerDialog &d) { return d.pickedDay(); });
template <typename Dialog, typename Take>
QCoro::Task<std::invoke_result_t<Take, Dialog &>> showAndTake(Dialog *dialog, Take take) {
    QPointer<Dialog> guard(dialog);
    dialog->showOverWindow();
    co_await DialogWaiter::finished(dialog);
    std::invoke_result_t<Take, Dialog &> result{};
    if (guard) {
        result = take(*guard);
        guard->deleteLater();
    }
    co_return result;
}
