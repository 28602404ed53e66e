/*
 * Builds the input dialogs for creating and editing a workspace, the storage help notice and the
 * password confirmation, plus the hand-painted switch between cloud and local storage. The dialogs
 * based on FormDialog share one pattern: the constructor fills body() from top to bottom and hands
 * setCheck a callback that tests the input; a false answer, given after an error snack bar, keeps
 * the dialog. Nothing is sent from here: the input is read through fields(), storageSwitch() or
 * password(). In the switch, _storageType holds the choice and _thumb just the drawn position,
 * which the _slide animation moves after it.
 */
#include "screens/workspaces/workspace_form_dialogs.h"

#include "feedback/snack_bar_extension.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/workspaces/workspace_look.h"
#include "widgets/fields/text_field_with_counter.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// Serves both as the name field's placeholder and as the error for a blank name, so a change here
// alters both.
const QString kNameMissing = QStringLiteral("请输入 Workspace 名称");

QLabel *caption(QWidget *parent, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
    return label;
}
} // namespace

// ---- storage switch ----

StorageTypeSwitch::StorageTypeSwitch(QWidget *parent) : QWidget(parent), _slide(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("storageTypeSwitch"));
    // Without a focus policy the switch would get no key events, and keyPressEvent could not offer
    // the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    _slide->setDuration(250);
    _slide->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step stores the thumb's position and repaints; paintEvent itself knows
    // nothing of the animation.
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _thumb = v.toReal();
        update();
    });
}

// The choice changes at once and the slide follows, so storageType() is right even in
// mid-animation. Pass "server" or "local": the slide tests for "local", the painting for "server".
// Choosing the same type again returns early and leaves a running slide alone.
void StorageTypeSwitch::setStorageType(const QString &storageType) {
    if (storageType == _storageType)
        return;
    _storageType = storageType;
    // The new slide starts where the thumb is drawn now, not at an end, so a quick change of mind
    // does not make it jump: switched back at 0.4 on the way to 1, it runs from 0.4 to 0.
    _slide->stop();
    _slide->setStartValue(_thumb);
    _slide->setEndValue(storageType == QLatin1String("local") ? 1.0 : 0.0);
    _slide->start();
    update();
}

// The middle belongs to the right half: at a width of 280, x = 139 chooses "server" and x = 140
// "local".
void StorageTypeSwitch::mousePressEvent(QMouseEvent *event) {
    setStorageType(event->position().x() < width() / 2.0 ? QStringLiteral("server") : QStringLiteral("local"));
}

// The arrows name a side rather than toggle, so Left on "server" changes nothing. Other keys go to
// the base class, which lets them travel on to the dialog.
void StorageTypeSwitch::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Left)
        setStorageType(QStringLiteral("server"));
    else if (event->key() == Qt::Key_Right)
        setStorageType(QStringLiteral("local"));
    else
        QWidget::keyPressEvent(event);
}

void StorageTypeSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 1.5) : Qt::NoPen);
    p.setBrush(MaterialColors::grey.shade(200));
    p.drawRoundedRect(track, 10, 10);
    const qreal half = track.width() / 2;
    // The thumb keeps a 3 px margin in its half, and _thumb shifts it by exactly one half. At 280
    // x 44 the track is 279 wide and a half 139.5, so the thumb is 133.5 wide and its left edge
    // moves from 3.5 to 143.
    const QRectF thumb(track.left() + 3 + _thumb * half, track.top() + 3, half - 6, track.height() - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(thumb, 8, 8);
    // The colours follow the choice and not _thumb, so they flip at once while the thumb is still
    // sliding.
    const bool cloud = _storageType == QLatin1String("server");
    const QColor grey = MaterialColors::grey.shade(500);
    const struct {
        bool chosen;
        QColor colour;
        MaterialIcons::Glyph icon;
        QString text;
        qreal left;
    } halves[2] = {{cloud, WorkspaceLook::storageColour(QStringLiteral("server")), "cloud", QStringLiteral("云端"), track.left()},
                   {!cloud, WorkspaceLook::storageColour(QStringLiteral("local")), "computer", QStringLiteral("本地"),
                    track.left() + half}};
    QFont font = this->font();
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    for (const auto &h : halves) {
        const QColor colour = h.chosen ? h.colour : grey;
        const int textWidth = QFontMetrics(font).horizontalAdvance(h.text);
        // Centres icon (20), gap (6) and text as one group in the half: with a half of 139.5 and a
        // text of 28 the group starts 42.75 from the half's left edge. The text then begins 26
        // after that start.
        const qreal start = h.left + (half - 20 - 6 - textWidth) / 2;
        p.drawPixmap(QPointF(start, track.center().y() - 10), MaterialIcons::icon(h.icon, colour, 20).pixmap(20, 20));
        p.setPen(colour);
        p.drawText(QRectF(start + 26, track.top(), textWidth + 2, track.height()), Qt::AlignLeft | Qt::AlignVCenter, h.text);
    }
}

// ---- fields ----

WorkspaceTextFields addWorkspaceTextFields(FormDialog *dialog, const QString &name, const QString &description) {
    // Appends to whatever the body already holds, so the caller's order of calls decides where the
    // fields stand.
    QWidget *owner = dialog;
    dialog->body()->addWidget(caption(owner, QStringLiteral("名称 *")));
    InputDecoration nameLook;
    nameLook.hintText = kNameMissing;
    auto *nameField = new TextFieldWithCounter(20, nameLook, {}, 1, true, owner);
    nameField->setObjectName(QStringLiteral("nameField"));
    nameField->setText(name);
    dialog->body()->addWidget(nameField);
    dialog->body()->addWidget(caption(owner, QStringLiteral("描述")));
    InputDecoration descriptionLook;
    descriptionLook.hintText = QStringLiteral("请输入 Workspace 描述（可选）");
    auto *descriptionField = new TextFieldWithCounter(2000, descriptionLook, {}, 3, false, owner);
    descriptionField->setObjectName(QStringLiteral("descriptionField"));
    descriptionField->setText(description);
    dialog->body()->addWidget(descriptionField);
    // Outlined at rest too, as every input of a form: a field drawn only while focused reads as
    // plain text until the user happens to click it.
    for (TextFieldWithCounter *field : {nameField, descriptionField})
        ComponentStyles::setRole(field->editor(), "outlinedText");
    // The focus goes to the inner editor, which takes the typing, not to the field around it.
    dialog->setInitialFocus(nameField->editor());
    return {nameField, descriptionField};
}

// ---- create ----

WorkspaceCreateDialog::WorkspaceCreateDialog(QWidget *context)
    : FormDialog(context, QStringLiteral("创建 Workspace"), QStringLiteral("创建")) {
    setObjectName(QStringLiteral("createWorkspaceDialog"));
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(caption(this, QStringLiteral("存储类型")));
    auto *help = new QToolButton(this);
    help->setObjectName(QStringLiteral("storageHelpButton"));
    help->setAutoRaise(true);
    help->setIcon(MaterialIcons::icon("help_outline", MaterialColors::grey.shade(500), 18));
    help->setToolTip(QStringLiteral("存储类型说明"));
    typeRow->addWidget(help);
    typeRow->addStretch(1);
    body()->addLayout(typeRow);
    // Has to be added before the text fields, which are appended below it.
    _switch = new StorageTypeSwitch(this);
    body()->addWidget(_switch);
    _fields = addWorkspaceTextFields(this, QString(), QString());
    connect(help, &QToolButton::clicked, this, [this] {
        auto *dialog = new StorageTypeHelpDialog(this);
        // Every click makes a new help dialog. finished comes after accepting as well as
        // rejecting, so the dialog is deleted however it was closed instead of one staying behind
        // per click.
        connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->showOverWindow();
    });
    // Trimming serves the test alone: "  " is refused, while " a " passes and stays in the field
    // with its spaces, so whoever reads fields() gets them too. The edit dialog has its own copy
    // of this rule; change both together.
    setCheck([this] {
        if (!_fields.name->text().trimmed().isEmpty())
            return true;
        showErrorSnackBar(hostWindow(), kNameMissing);
        return false;
    });
}

// A plain notice: it has no check and no input to read back, so it builds on OverlayDialog
// directly rather than on FormDialog.
StorageTypeHelpDialog::StorageTypeHelpDialog(QWidget *context) : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("storageTypeHelpDialog"));
    setWindowTitle(QStringLiteral("存储类型说明"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(14);
    auto *title = new QLabel(QStringLiteral("存储类型说明"), this);
    title->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(title, "overlayTitle");
    layout->addWidget(title);
    const struct {
        QIcon icon;
        QString name;
        QString text;
    } entries[2] = {{MaterialIcons::icon("cloud", WorkspaceLook::storageColour(QStringLiteral("server")), 24), QStringLiteral("云端存储"),
                     QStringLiteral("数据存储在服务器，支持多设备同步和团队协作共享。")},
                    {MaterialIcons::icon("computer", WorkspaceLook::storageColour(QStringLiteral("local")), 24), QStringLiteral("本地存储"),
                     QStringLiteral("数据存储在本地设备，无需网络访问，不支持同步和共享。")}};
    for (const auto &e : entries) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *icon = new QLabel(this);
        icon->setPixmap(e.icon.pixmap(24, 24));
        // Aligned to the top, the icon stays beside the name when the text below wraps to several
        // lines.
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        auto *name = new QLabel(e.name, this);
        name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
        texts->addWidget(name);
        auto *text = new QLabel(e.text, this);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: #616161; font-size: 13px;"));
        texts->addWidget(text);
        // The stretch gives the texts all the width the icon leaves, which the wrapping label
        // needs to break its lines sensibly.
        row->addLayout(texts, 1);
        layout->addLayout(row);
    }
    auto *ok = new QPushButton(QStringLiteral("我知道了"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setFlat(true);
    ok->setCursor(Qt::PointingHandCursor);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- edit ----

WorkspaceEditDialog::WorkspaceEditDialog(QWidget *context, const QString &name, const QString &description)
    : FormDialog(context, QStringLiteral("编辑 Workspace"), QStringLiteral("保存")) {
    setObjectName(QStringLiteral("editWorkspaceDialog"));
    // The present values go in as the starting text; saving them unchanged passes the check as
    // well.
    _fields = addWorkspaceTextFields(this, name, description);
    setCheck([this] {
        if (!_fields.name->text().trimmed().isEmpty())
            return true;
        showErrorSnackBar(hostWindow(), kNameMissing);
        return false;
    });
}

// ---- password ----

PasswordConfirmDialog::PasswordConfirmDialog(QWidget *context, const QString &title, const QString &message,
                                             const QString &label, const QString &confirmText, const QColor &confirmColour)
    : FormDialog(context, title, confirmText, confirmColour) {
    setObjectName(QStringLiteral("passwordConfirmDialog"));
    addMessage(message);
    body()->addWidget(caption(this, label));
    _password = new QLineEdit(this);
    _password->setObjectName(QStringLiteral("passwordField"));
    _password->setEchoMode(QLineEdit::Password);
    _password->setPlaceholderText(QStringLiteral("请输入您的账户密码"));
    _password->setMinimumHeight(40);
    // The style sheet property takes the mask character as a Unicode number; setting it here keeps
    // the mask from depending on the platform style.
    _password->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    body()->addWidget(_password);
    setInitialFocus(_password);
    // Return goes through the button's click rather than closing the dialog itself, so it takes
    // the same way as a press on the button, and does nothing while that button is disabled.
    connect(_password, &QLineEdit::returnPressed, confirmButton(), &QPushButton::click);
    // As with the names, just the test trims: "   " is refused, but a password with outer spaces
    // passes unchanged.
    setCheck([this] {
        if (!_password->text().trimmed().isEmpty())
            return true;
        showErrorSnackBar(hostWindow(), QStringLiteral("请输入密码"));
        return false;
    });
}

// Reads the field directly, so call it before the dialog is deleted.
QString PasswordConfirmDialog::password() const { return _password->text(); }
