#pragma once

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QPushButton;
class ValidatedLineField;

// The password change of the account pages under its heading "修改密码": the current password, the new one and its
// confirmation, each hidden behind an eye button, and the full-width button "更新密码". The
// fields are checked only when the button is pressed; the passwords are sent as typed. The
// button is off while the change runs.
class PasswordChangeForm : public QWidget {
    Q_OBJECT
public:
    // `page` is the screen the form is on: nothing is shown once it has closed.
    PasswordChangeForm(QWidget *page, QWidget *parent);

    ValidatedLineField *currentField() const { return _current; }
    ValidatedLineField *newField() const { return _new; }
    ValidatedLineField *confirmField() const { return _confirm; }
    QPushButton *submitButton() const { return _submit; }

    // Checks the three fields and, when they pass, changes the password on the server.
    QCoro::Task<> submit();

private:
    ValidatedLineField *_addField(const QString &hint, const QString &name, bool *hidden,
                                  std::function<std::optional<QString>(const QString &)> validator);

    ValidatedLineField *_current;
    ValidatedLineField *_new;
    ValidatedLineField *_confirm;
    QWidget *_page;
    QPushButton *_submit;
    bool _hideCurrent = true;
    bool _hideNew = true;
    bool _hideConfirm = true;
};
