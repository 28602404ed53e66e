#pragma once

#include "widgets/dialogs/form_dialog.h"

#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;
class QLineEdit;
class TextFieldWithCounter;

// The two-way storage switch of the create dialog: "云端" at the left, "本地" at the right; a
// white thumb slides under the chosen half in 250 ms, the chosen half coloured (cloud gold,
// local blue), the other grey. A press on a half chooses it.
class StorageTypeSwitch : public QWidget {
    Q_OBJECT
public:
    explicit StorageTypeSwitch(QWidget *parent = nullptr);
    QString storageType() const { return _storageType; }
    void setStorageType(const QString &storageType);
    QSize sizeHint() const override { return QSize(280, 44); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _storageType = QStringLiteral("server");
    qreal _thumb = 0; // 0 at the left half, 1 at the right
    QVariantAnimation *_slide;
};

// The name ("名称 *", 20 visual units, focused) and description ("描述", 2000, three lines)
// fields of the create and edit dialogs, added to `dialog`'s body.
struct WorkspaceTextFields {
    TextFieldWithCounter *name;
    TextFieldWithCounter *description;
};
WorkspaceTextFields addWorkspaceTextFields(FormDialog *dialog, const QString &name, const QString &description);

// "创建 Workspace": storage type, name and description. "创建" with a blank name shows
// "请输入 Workspace 名称" and keeps the dialog.
class WorkspaceCreateDialog : public FormDialog {
    Q_OBJECT
public:
    explicit WorkspaceCreateDialog(QWidget *context);
    StorageTypeSwitch *storageSwitch() const { return _switch; }
    WorkspaceTextFields fields() const { return _fields; }

private:
    StorageTypeSwitch *_switch;
    WorkspaceTextFields _fields;
};

// "存储类型说明": what cloud and local storage mean, closed by "我知道了".
class StorageTypeHelpDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit StorageTypeHelpDialog(QWidget *context);
};

// "编辑 Workspace": name and description filled in; "保存" with a blank name shows
// "请输入 Workspace 名称" and keeps the dialog.
class WorkspaceEditDialog : public FormDialog {
    Q_OBJECT
public:
    WorkspaceEditDialog(QWidget *context, const QString &name, const QString &description);
    WorkspaceTextFields fields() const { return _fields; }

private:
    WorkspaceTextFields _fields;
};

// The password confirmation of deleting and leaving: the question, a hidden password field
// (focused) and the confirming action. A password blank after trimming shows "请输入密码" and
// keeps the dialog; the password is handed on as typed.
class PasswordConfirmDialog : public FormDialog {
    Q_OBJECT
public:
    PasswordConfirmDialog(QWidget *context, const QString &title, const QString &message, const QString &label,
                          const QString &confirmText, const QColor &confirmColour);
    QString password() const;
    QLineEdit *passwordField() const { return _password; }

private:
    QLineEdit *_password;
};
