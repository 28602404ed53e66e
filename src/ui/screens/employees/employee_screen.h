#pragma once

#include "views/parties/party_list_page.h"

// "员工": the party list configured for the workspace's employees, in purple; a card opens the
// employee's detail dialog, whose one action shows the records the employee handled.
class EmployeeScreen : public PartyListPage {
    Q_OBJECT
public:
    // The dialogs the screen opens, replaceable so tests can give their answers.
    struct Openers {
        // The delete confirmation and the error dialog.
        ListScreenOpener list;
        // The add or edit dialog, running `save` before it closes (PartyListOpeners::partyDialog).
        std::function<QCoro::Task<std::optional<Json>>(QWidget *context, std::optional<Json> employee, RecordSave save)>
            employeeDialog;
    };
    static Openers defaultOpeners();

    explicit EmployeeScreen(Openers openers = defaultOpeners(), QWidget *parent = nullptr);
    ~EmployeeScreen() override;

    QCoro::Task<> fetchEmployees(bool isRefresh = false) { return fetchParties(isRefresh); }
    void filterEmployees() { filterParties(); }
    QCoro::Task<> addEmployee() { return addParty(); }
    QCoro::Task<> editEmployee(Employee employee) { return editParty(std::move(employee)); }
    QCoro::Task<> deleteEmployee(Employee employee) { return deleteParty(std::move(employee)); }
    // Opens the employee's detail dialog with its one action "经办记录".
    void showEmployeeDetailDialog(const Employee &employee);
    // Pushes the records the employee handled above this screen; the dialog stays open beneath.
    void viewEmployeeRecords(qint64 employeeId, const QString &employeeName);

    const QList<Employee> &employees() const { return parties(); }
    const QList<Employee> &filteredEmployees() const { return filteredParties(); }
    PartyListModel *model() const { return _model; }

protected:
    void _showDetailDialog(const Party &party) override { showEmployeeDetailDialog(party); }

private:
    EmployeeScreen(Openers openers, PartyListModel *model, QWidget *parent);

    PartyListModel *_model;
};
