#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QColor>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class QListView;
class QStringListModel;

// A choice of one text from a list, turned like a wheel: a dialog with its title over a list
// 200 high whose rows snap so that one sits in the middle, that one highlighted and picked.
// "确定" closes it with the picked index; "取消", Escape or a press outside give nothing.
class WheelPickerDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kHeight = 200;

    WheelPickerDialog(QWidget *context, const QString &title, const QStringList &labels, int startIndex,
                      const QColor &accent);

    QListView *wheel() const { return _wheel; }
    // The index in the middle now.
    int pickedIndex() const { return _picked; }
    // Turns the wheel to `index` (clamped to the list).
    void setPickedIndex(int index);
    // The index "确定" closed the dialog with; none otherwise.
    std::optional<int> chosenIndex() const { return _chosen; }

    // Shows the dialog over the window of `context` and waits for it to close.
    static QCoro::Task<std::optional<int>> pick(QWidget *context, QString title, QStringList labels, int startIndex,
                                                QColor accent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _snap();
    int _count() const;

    QListView *_wheel;
    QStringListModel *_model;
    int _picked = 0;
    std::optional<int> _chosen;
};
