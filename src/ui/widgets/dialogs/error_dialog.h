#pragma once

#include "widgets/dialogs/overlay_dialog.h"

// The error dialog of a screen: a red error icon with the title ("操作失败" unless the screen
// names another), the message as plain text, and one button "确定" that closes it.
class ErrorDialog : public OverlayDialog {
    Q_OBJECT
public:
    ErrorDialog(const QString &message, const QString &title, QWidget *context);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
};

// The heading for `message` under `title`: "操作结果未知" in place of "操作失败" when the message
// says that a write's outcome cannot be known.
QString errorDialogTitle(const QString &message, const QString &title);

// Shows the error dialog over the window of `context` and deletes it once closed. Nothing is
// shown without a context. Its heading is errorDialogTitle(message, title).
ErrorDialog *showErrorDialog(QWidget *context, const QString &message,
                             const QString &title = QStringLiteral("操作失败"));

// A refusal the user should read before going on ("创建失败", "添加失败"): the red error icon and
// `title`, the message centred as plain text, and one centred "知道了" that closes it.
ErrorDialog *showFailureNotice(QWidget *context, const QString &title, const QString &message);
