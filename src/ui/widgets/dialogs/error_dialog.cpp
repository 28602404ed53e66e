/*
 * Builds the one-button message dialog and offers two ways to show it. showErrorDialog may replace
 * the title through errorDialogTitle, while showFailureNotice keeps the title as given and adapts
 * the same dialog by looking up its label and button by object name. Both return at once without
 * waiting for the user. The dialog deletes itself after it closes, so a caller that keeps the
 * pointer must guard it.
 */
#include "widgets/dialogs/error_dialog.h"

#include "styling/component_styles.h"
#include "styling/material_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The false passed to the base turns off closing by Escape as well as by a press outside, so
// neither dismisses the message unread.
ErrorDialog::ErrorDialog(const QString &message, const QString &title, QWidget *context) : OverlayDialog(context, false) {
    setObjectName(QStringLiteral("errorDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);

    addTitleRow(layout, MaterialIcons::icon("error", ComponentStyles::brand().error, 26), title);

    // Messages come from the server or from other users: never rendered as markup.
    auto *content = new QLabel(this);
    content->setObjectName(QStringLiteral("dialogContent"));
    content->setTextFormat(Qt::PlainText);
    content->setText(message);
    content->setWordWrap(true);
    ComponentStyles::setRole(content, "overlayMessage");
    // Mouse selection gives the label click focus but not tab focus, so _takeFocus passes over it
    // and starts on the button.
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(content);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFixedHeight(40);
    ComponentStyles::setRole(ok, "accentButton");
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QSize ErrorDialog::maximumSizeFor(const QSize &windowSize) const {
    // A window of 1000 x 800 allows 400 x 752, and one 400 wide allows 360. Below a window height
    // of 248 the floor of 200 wins.
    return QSize(qMin(400, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}

QString errorDialogTitle(const QString &message, const QString &title) {
    // Both texts of a write whose outcome is unknown (the error's own, and the one said after
    // the reload) say so in these words; the save may have gone through, so "操作失败" would
    // send the user to do it a second time.
    if (title == QStringLiteral("操作失败") && message.contains(QStringLiteral("无法确定操作是否成功")))
        return QStringLiteral("操作结果未知");
    // A title the screen chose itself, such as "创建失败", stays even when the message contains those
    // words.
    return title;
}

ErrorDialog *showErrorDialog(QWidget *context, const QString &message, const QString &title) {
    if (!context) {
        qInfo().noquote() << QStringLiteral("错误对话框没有可显示的窗口: ") + message;
        return nullptr;
    }
    auto *dialog = new ErrorDialog(message, errorDialogTitle(message, title), context);
    // Deletion is deferred because `finished` is emitted from inside the dialog's own done(),
    // which is still running.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}

ErrorDialog *showFailureNotice(QWidget *context, const QString &title, const QString &message) {
    if (!context) {
        qInfo().noquote() << QStringLiteral("错误对话框没有可显示的窗口: ") + message;
        return nullptr;
    }
    auto *dialog = new ErrorDialog(message, title, context);
    dialog->setObjectName(QStringLiteral("failureNotice"));
    // These lookups rely on the object names set in the constructor; renaming either there would
    // make the pointer null here.
    auto *content = dialog->findChild<QLabel *>(QStringLiteral("dialogContent"));
    content->setAlignment(Qt::AlignCenter);
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    ok->setText(QStringLiteral("知道了"));
    // Replaces the right alignment given in the constructor. Such changes come before
    // showOverWindow, which measures the layout to size the dialog.
    dialog->layout()->setAlignment(ok, Qt::AlignHCenter);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}
