#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class QWidget;

// The save-file dialog of the platform: given a title, a suggested file name and the allowed
// extensions, it hands back the chosen path, or none when the user cancels.
class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(QWidget *parent, QString title, QString suggestedName,
                                                               QStringList extensions) = 0;
};
