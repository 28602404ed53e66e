#pragma once

#include <QObject>

#include <QCoroTask>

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
