#pragma once

// A stand-in for the platform's open-file dialog: it answers with the files it was given, in
// turn, and then as if cancelled. Installed in place of the desktop's dialog while it lives.

#include "exporting/open_file_dialog.h"

#include <QList>

#include <memory>
#include <optional>

class FakeOpenFileDialog : public OpenFileDialog {
public:
    QList<std::optional<PickedFile>> answers;
    int calls = 0;

    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *, QString, QStringList) override {
        ++calls;
        if (answers.isEmpty())
            co_return std::nullopt;
        co_return answers.takeFirst();
    }

    // The next answer is `file` (none: cancelled).
    void answerWith(std::optional<PickedFile> file) { answers = {std::move(file)}; }

    // Makes a fake the dialog in use; `OpenFileDialog::resetForTests` puts the desktop's back.
    static std::shared_ptr<FakeOpenFileDialog> install() {
        auto fake = std::make_shared<FakeOpenFileDialog>();
        OpenFileDialog::setForTests(fake);
        return fake;
    }
};
