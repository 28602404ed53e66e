/*
 * Adapts the shared PartyDialog to employees by supplying its titles, name label, hint, colour and
 * icon; showing the dialog, saving through `save` and producing the result are left to
 * PartyDialog::showAndWait().
 */
#include "screens/employees/employee_dialog.h"

#include "styling/material_icons.h"

EmployeeDialog::EmployeeDialog(QWidget *context, std::optional<Json> employee)
    : PartyDialog(context,
                  Texts{QStringLiteral("添加员工"), QStringLiteral("编辑员工"), QStringLiteral("员工姓名"),
                        QStringLiteral("请输入员工姓名"), MaterialColors::purple, "badge"},
                  std::move(employee)) {
    setObjectName(QStringLiteral("employeeDialog"));
}

QCoro::Task<std::optional<Json>> showEmployeeDialog(QWidget *context, std::optional<Json> employee, RecordSave save) {
    co_return co_await PartyDialog::showAndWait(new EmployeeDialog(context, std::move(employee)), std::move(save));
}
