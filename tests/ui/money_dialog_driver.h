#pragma once

// Drives a money dialog (income, remittance) as its user does, on the shared form driver.

#include "goods_dialog_driver.h"
#include "screens/money_records/money_dialog.h"
#include "widgets/dialogs/error_dialog.h"

class MoneyDialogDriver : public FormDialogDriver {
public:
    explicit MoneyDialogDriver(MoneyDialog *dialog) : FormDialogDriver(dialog), moneyDialog(dialog) {}

    ValidatedLineField *amount() const { return child<ValidatedLineField>("amountField"); }
    SearchableDropdownFormField *party() const { return child<SearchableDropdownFormField>("partyPicker"); }
    QComboBox *employee() const { return child<QComboBox>("employeePicker"); }
    QComboBox *payment() const { return child<QComboBox>("paymentPicker"); }
    void chooseEmployee(int index) const {
        employee()->setCurrentIndex(index);
        emit employee()->activated(index);
    }
    // Chooses the payment method `text` as a click on its entry does.
    void choosePayment(const QString &text) const {
        const int index = payment()->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        payment()->setCurrentIndex(index);
        emit payment()->activated(index);
    }
    // Saves and reads the "保存失败" alert, closing it; empty when none showed. The alert opens
    // within the press of "保存", so there is nothing to wait for.
    QString saveRefusal() const {
        save();
        ErrorDialog *alert = shownTopLevel<ErrorDialog>();
        if (!alert)
            return {};
        const QString text = alert->windowTitle() + QLatin1Char('|') +
                             alert->findChild<QLabel *>(QStringLiteral("dialogContent"))->text();
        QTest::mouseClick(alert->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return !shownTopLevel<ErrorDialog>(); }, kPatientWaitMs))
            return QStringLiteral("<the alert did not close>");
        return text;
    }
    QString resultText() const {
        return moneyDialog->result() ? JsonUtils::dump(*moneyDialog->result()) : QStringLiteral("none");
    }

    MoneyDialog *moneyDialog;
};

