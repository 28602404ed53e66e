#pragma once

#include "views/parties/party_dialog.h"

// "添加员工" / "编辑员工": the party dialog with the employee's texts, in purple.
class EmployeeDialog : public PartyDialog {
    Q_OBJECT
public:
    // `employee`: the map of Employee::toJson to edit, or none for a new employee.
    explicit EmployeeDialog(QWidget *context, std::optional<Json> employee = std::nullopt);
};

// Shows the employee dialog over the window of `context` and waits for it:
// {"name", "note" or null}, or none when it was closed without saving. With a `save` the dialog
// runs it and stays open until it went through.
QCoro::Task<std::optional<Json>> showEmployeeDialog(QWidget *context, std::optional<Json> employee = std::nullopt,
                                                  RecordSave save = {});
