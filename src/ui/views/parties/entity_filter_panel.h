#pragma once

#include "styling/material_colors.h"

#include <QDialog>
#include <QStringList>

#include <QCoroTask>

#include <optional>
#include <variant>

class QLineEdit;

// The filter sheet of a master-data list, across the bottom of the window: the letter buttons
// of the index (only when given), the "创建者ID" field, "清空" and "应用". A letter closes it with
// that letter to jump to; "清空" and "应用" close it with the creator filter to set (none clears
// it); "应用" with a text that is no integer shows "创建者ID必须是整数" and stays open. A press
// outside or Escape closes it with nothing.
class EntityFilterPanel : public QDialog {
    Q_OBJECT
public:
    struct JumpLetter {
        QString letter;
    };
    struct CreatorFilter {
        std::optional<qint64> creatorId;
    };
    using Result = std::variant<std::monostate, JumpLetter, CreatorFilter>;

    EntityFilterPanel(QWidget *context, const QStringList &letters, const std::optional<QString> &currentLetter,
                      std::optional<qint64> creatorId, MaterialSwatch colour);

    const Result &chosen() const { return _chosen; }
    QLineEdit *creatorField() const { return _creator; }

    // Opens the sheet over the window of `context` and completes when it closes.
    static QCoro::Task<Result> choose(QWidget *context, QStringList letters, std::optional<QString> currentLetter,
                                      std::optional<qint64> creatorId, MaterialSwatch colour);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _apply();

    QLineEdit *_creator;
    Result _chosen;
};
