#pragma once

// Opens a party dialog (customer, supplier, employee) the way its list does and keeps the
// result once it closes; reads and presses its parts as the user does.

#include "views/parties/party_dialog.h"
#include "widgets/fields/text_form_field_with_counter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

template <typename Dialog>
struct OpenedPartyDialog {
    QPointer<Dialog> dialog;
    std::optional<std::optional<Json>> result; // set once the dialog has closed
};

template <typename Dialog>
std::shared_ptr<OpenedPartyDialog<Dialog>> openPartyDialog(Dialog *dialog) {
    auto opened = std::make_shared<OpenedPartyDialog<Dialog>>();
    opened->dialog = dialog;
    [](PartyDialog *d, std::shared_ptr<OpenedPartyDialog<Dialog>> out) -> QCoro::Task<> {
        out->result = co_await PartyDialog::showAndWait(d);
    }(dialog, opened);
    return opened;
}

inline QLineEdit *nameEdit(PartyDialog *d) { return d->nameField()->lineEdit(); }
inline QPlainTextEdit *noteEdit(PartyDialog *d) { return d->noteField()->plainTextEdit(); }

inline void click(PartyDialog *d, const char *button) {
    QTest::mouseClick(d->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
}
