#pragma once

#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/dialogs/overlay_dialog.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A message dialog: a title, an optional text, room for more content, and a row of buttons,
// each closing the dialog with its own result code (`done`). Await it with DialogWaiter.
class ChoiceDialog : public OverlayDialog {
    Q_OBJECT
public:
    ChoiceDialog(QWidget *context, bool dismissOnOutsidePress, const QString &title, const QString &text = {},
                 const QIcon &titleIcon = {});

    // Ends the dialog in the question row of `makeQuestionButtonRow` (the action at the left end,
    // "取消" at the right end) instead of choices; the caller connects the action.
    DialogButtonRow setQuestionButtons(const QString &actionText, const QColor &ink, bool filled = false);
    // Adds a button at the end of the row; pressing it closes the dialog with `result`.
    QPushButton *addChoice(const QString &text, int result, const QString &name, const QString &style = {});
    // Where content under the text goes.
    QVBoxLayout *contentLayout() const { return _content; }
    QLabel *titleLabel() const { return _title; }
    QLabel *textLabel() const { return _text; }
    QHBoxLayout *buttonRow() const { return _buttons; }

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    QLabel *_title;
    QLabel *_text = nullptr;
    QVBoxLayout *_content;
    QHBoxLayout *_buttons;
};
