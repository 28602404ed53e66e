#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

class QWidget;

// A file the user picked: its name without the folder, and either its bytes (a picker that
// read them already) or its path.
struct PickedFile {
    QString name;
    std::optional<QByteArray> bytes;
    std::optional<QString> path;
};

// The open-file dialog of the platform: one file with one of the given extensions, or none
// when the user cancels. The application uses the desktop's dialog; tests put their own in its
// place (`setForTests`), since a file dialog cannot be driven on the offscreen platform.
class OpenFileDialog {
public:
    virtual ~OpenFileDialog() = default;
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *parent, QString title, QStringList extensions) = 0;

    // The dialog in use.
    static OpenFileDialog &current();
    static void setForTests(std::shared_ptr<OpenFileDialog> dialog);
    static void resetForTests();
};
