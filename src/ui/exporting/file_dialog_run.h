#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class QFileDialog;

// Opens a prepared file dialog with one name filter per extension ("JSON (*.json)"), waits for
// it without a nested event loop and hands back the first chosen path, or none when it was
// cancelled or destroyed first. The dialog is deleted afterwards.
QCoro::Task<std::optional<QString>> runFileDialog(QFileDialog *dialog, QStringList extensions);
