/*
 * Holds a fixed table of roles and permissions and draws it as a dialog that only informs. Two
 * ordered lists give the headings, a hash of sets gives the answers, and the dialog's constructor
 * walks both lists and asks `allowed` for each pair. The lists and the hash are joined by nothing
 * but their key strings, so a key added to a list but not to the hash shows as a cross in the
 * whole row or column.
 */
#include "views/workspaces/role_permissions_dialog.h"

#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/workspaces/workspace_look.h"
#include "widgets/edge_scroll_area.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace RolePermissions {

// The place in the list is the place in the grid, one lower because of the header:
// "manage_settings", the sixth entry, lands in row 6. The list is built at the first call and
// lives until the program ends, so callers may keep the reference.
const QList<Entry> &permissions() {
    static const QList<Entry> list{{QStringLiteral("查看数据"), QStringLiteral("read")},
                                   {QStringLiteral("创建数据"), QStringLiteral("create")},
                                   {QStringLiteral("编辑数据"), QStringLiteral("update")},
                                   {QStringLiteral("删除数据"), QStringLiteral("delete")},
                                   {QStringLiteral("管理成员"), QStringLiteral("manage_members")},
                                   {QStringLiteral("管理设置"), QStringLiteral("manage_settings")}};
    return list;
}

// The owner lands in column 1 and the viewer in column 4, as column 0 holds the permission names.
// A fifth entry would get its column by itself, but the intro line of the dialog says "四种" and
// would need editing.
const QList<Entry> &roles() {
    static const QList<Entry> list{{QStringLiteral("拥有者"), QStringLiteral("owner")},
                                   {QStringLiteral("管理员"), QStringLiteral("admin")},
                                   {QStringLiteral("编辑者"), QStringLiteral("editor")},
                                   {QStringLiteral("查看者"), QStringLiteral("viewer")}};
    return list;
}

// Grants are written out in full for each role; none is inherited from a lower one, so a new
// permission has to be added to every set that should have it.
bool allowed(const QString &roleKey, const QString &permissionKey) {
    static const QHash<QString, QSet<QString>> granted{
        {QStringLiteral("owner"),
         {QStringLiteral("read"), QStringLiteral("create"), QStringLiteral("update"), QStringLiteral("delete"),
          QStringLiteral("manage_members"), QStringLiteral("manage_settings")}},
        {QStringLiteral("admin"),
         {QStringLiteral("read"), QStringLiteral("create"), QStringLiteral("update"), QStringLiteral("delete"),
          QStringLiteral("manage_members")}},
        {QStringLiteral("editor"), {QStringLiteral("read"), QStringLiteral("create"), QStringLiteral("update")}},
        {QStringLiteral("viewer"), {QStringLiteral("read")}},
    };
    // An unknown role yields an empty set, so the answer is false without a separate test.
    // allowed("admin", "manage_settings") is false as well, since only the owner's set holds that
    // key.
    return granted.value(roleKey).contains(permissionKey);
}

} // namespace RolePermissions

namespace {
const QColor kDarkText(0x21, 0x21, 0x21);

// The marks are icons, so that they show the same where no font has the emoji: a green checked
// box for "✅", a red cross for "❌".
QPixmap markPixmap(bool allowed, int size) {
    const QIcon mark = allowed ? MaterialIcons::icon("check_box", MaterialColors::green.primary(), size)
                               : MaterialIcons::icon("close", MaterialColors::red.primary(), size);
    return mark.pixmap(size, size);
}

// One cell with the same inner spacing on every side: header cells bold and smaller; a centred
// cell always in the dark text colour, another in `colour` when given.
QLabel *tableCell(QWidget *parent, const QString &text, bool header, bool center = false, QColor colour = QColor()) {
    auto *cell = new QLabel(parent);
    // Keeps QLabel from guessing that a text is rich text and reading it as markup.
    cell->setTextFormat(Qt::PlainText);
    cell->setText(text);
    cell->setAlignment(center ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    const QColor ink = center || !colour.isValid() ? kDarkText : colour;
    // The opaque background matters: it covers the grey of the table, so that the grey shows only
    // in the gaps between cells. Each arg fills the lowest marker left, so the calls must stay in
    // the order colour, size, weight, background.
    cell->setStyleSheet(QStringLiteral("padding: 8px; color: %1; font-size: %2px; font-weight: %3; background: %4;")
                            .arg(ink.name())
                            .arg(header ? 13 : 14)
                            .arg(header ? 700 : 400)
                            .arg(header ? MaterialColors::grey.shade(100).name() : QStringLiteral("white")));
    return cell;
}
} // namespace

// Builds the dialog from top to bottom: the title row, the scrolling part with the intro line and
// the table, then the button. The table is filled from the lists in RolePermissions, so its rows
// and columns are not repeated here.
RolePermissionsDialog::RolePermissionsDialog(QWidget *context) : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("rolePermissionsDialog"));
    setWindowTitle(QStringLiteral("成员权限说明"));
    setClosesOnEscape(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    // This stretch and the one after the title share the spare width, which keeps the icon and
    // title centred as a pair.
    titleRow->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::icon("info", MaterialColors::blue.primary(), 24).pixmap(24, 24));
    titleRow->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("成员权限说明"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    ComponentStyles::setRole(title, "overlayTitle");
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("permissionsContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(12);
    auto *intro = new QLabel(QStringLiteral("云端 Workspace 支持以下四种角色："), content);
    intro->setObjectName(QStringLiteral("introLine"));
    intro->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(intro);

    // Thin light-grey lines: the grid's spacing over a grey background.
    auto *table = new QFrame(content);
    table->setObjectName(QStringLiteral("permissionsTable"));
    table->setStyleSheet(QStringLiteral("#permissionsTable { background: %1; border: 1px solid %1; }")
                             .arg(MaterialColors::grey.shade(300).name()));
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    const auto &permissions = RolePermissions::permissions();
    const auto &roles = RolePermissions::roles();
    // Names each cell after its position, so a cell can be found by name: "cell_3_2" is the mark
    // for "update" under "admin".
    auto place = [grid](QLabel *cell, int row, int column) {
        cell->setObjectName(QStringLiteral("cell_%1_%2").arg(row).arg(column));
        grid->addWidget(cell, row, column);
    };
    place(tableCell(table, QStringLiteral("权限"), true), 0, 0);
    for (int c = 0; c < roles.size(); ++c)
        place(tableCell(table, roles[c].name, true, false, WorkspaceRoleLook::colour(roles[c].key)), 0, c + 1);
    for (int r = 0; r < permissions.size(); ++r) {
        place(tableCell(table, permissions[r].name, false), r + 1, 0);
        for (int c = 0; c < roles.size(); ++c) {
            // For r = 3 and c = 2 the pair is "editor" and "delete"; the answer is false, so a red
            // cross goes into cell_4_3.
            const bool yes = RolePermissions::allowed(roles[c].key, permissions[r].key);
            QLabel *cell = tableCell(table, QString(), false, true);
            cell->setPixmap(markPixmap(yes, 18));
            // The label holds a picture and no text, so without this a screen reader would have
            // nothing to read out.
            cell->setAccessibleName(yes ? QStringLiteral("✅") : QStringLiteral("❌"));
            place(cell, r + 1, c + 1);
        }
    }
    // Widths in the proportion 2 : 1.5 : 1.5 : 1.5 : 1.5.
    grid->setColumnStretch(0, 4);
    // Stretch factors are whole numbers, so the proportion is doubled: 2 becomes 4 and 1.5 becomes
    // 3. With four roles the first column gets 4 of 16 parts and each role 3.
    for (int c = 1; c <= roles.size(); ++c)
        grid->setColumnStretch(c, 3);
    contentLayout->addWidget(table);

    auto *scroll = new EdgeScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of `content` here. Its layout is already set and filled, as
    // QScrollArea needs it to be before this call.
    scroll->setWidget(content);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #permissionsContent { background: white; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Read after the table is filled, as the size hint grows with each row.
    scroll->setMinimumHeight(content->sizeHint().height() + 2);
    layout->addWidget(scroll, 1);

    auto *ok = new QPushButton(QStringLiteral("知道了"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFlat(true);
    ok->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(MaterialColors::blue.shade(700).name()));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // accept() also emits finished, the signal on which showRolePermissionsHelp deletes the
    // dialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The width is 94 % of the window but at most 460; the height leaves 48 free but does not go below
// 240. A window of 410 x 600 gives 385 x 552, the fraction being cut off, and one of 1000 x 200
// gives 460 x 240.
QSize RolePermissionsDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(460, int(windowSize.width() * 0.94)), qMax(240, windowSize.height() - 48));
}

// Without a context nothing is shown and the result is null, so a caller that uses it has to test
// it. The pointer is good only until the dialog closes; keep it in a QPointer if it is needed for
// longer.
RolePermissionsDialog *showRolePermissionsHelp(QWidget *context) {
    if (!context)
        return nullptr;
    auto *dialog = new RolePermissionsDialog(context);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}
