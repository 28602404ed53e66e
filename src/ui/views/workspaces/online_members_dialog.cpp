/*
 * Shows who is online in a workspace as a two-level tree and keeps it up to date by polling. The
 * constructor builds the widgets, shows the list it was given and starts a timer; each tick runs
 * _refresh, which fetches new details and hands them to _show. _show rebuilds the item model from
 * _currentMembers and puts the reader's place back. The delegate paints purely from the item roles
 * that _show fills in, so a change to those roles has to be made on both sides.
 */
#include "views/workspaces/online_members_dialog.h"

#include "app/page_guard.h"
#include "models/api_error.h"
#include "styling/component_styles.h"
#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"

#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
int countOnline(const QList<WorkspaceMemberOnlineDetail> &members) {
    return int(std::count_if(members.begin(), members.end(), [](const auto &m) { return m.is_online; }));
}

// The match is exact and case-sensitive; any other platform text, including an empty one, gets the
// generic devices icon.
QIcon platformIcon(const QString &platform, const QColor &colour) {
    if (platform == QLatin1String("Android") || platform == QLatin1String("iOS"))
        return MaterialIcons::icon("smartphone", colour, 20);
    if (platform == QLatin1String("macOS") || platform == QLatin1String("Windows") || platform == QLatin1String("Linux"))
        return MaterialIcons::icon("computer", colour, 20);
    return MaterialIcons::icon("devices", colour, 20);
}

} // namespace

OnlineMembersDialog::OnlineMembersDialog(QWidget *context, QList<WorkspaceMemberOnlineDetail> members, int onlineCount,
                                         WorkspaceRepository workspaceRepository, qint64 workspaceId,
                                         std::optional<qint64> currentUserId, std::chrono::milliseconds refreshInterval)
    : OverlayDialog(context, true), _currentMembers(std::move(members)), _currentCount(onlineCount),
      _workspaceRepository(workspaceRepository), _workspaceId(workspaceId), _currentUserId(currentUserId),
      _refreshTimer(new QTimer(this)), _title(new QLabel(this)), _body(new QStackedWidget(this)),
      _model(new QStandardItemModel(this)), _tree(new QTreeView(this)) {
    setObjectName(QStringLiteral("onlineMembersDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 20, 16, 12);
    layout->setSpacing(12);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    _title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #212121;"));
    layout->addWidget(_title);

    auto *none = new QLabel(QStringLiteral("暂无在线成员"), _body);
    none->setObjectName(QStringLiteral("noOnlineMembers"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; padding: 24px;").arg(MaterialColors::grey.shade(600).name()));
    _body->addWidget(none);
    _tree->setObjectName(QStringLiteral("onlineMemberList"));
    _tree->setModel(_model);
    _tree->setItemDelegate(new OnlineMemberDelegate(_tree));
    _tree->setHeaderHidden(true);
    _tree->setRootIsDecorated(true);
    _tree->setSelectionMode(QAbstractItemView::NoSelection);
    _tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tree->setFrameShape(QFrame::NoFrame);
    _tree->setMinimumHeight(320);
    // The click handler below already toggles a row, so the tree's own double-click toggle would
    // work against it.
    _tree->setExpandsOnDoubleClick(false);
    connect(_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        // Device rows have no children, so clicking one does nothing.
        if (_model->hasChildren(index))
            _tree->setExpanded(index, !_tree->isExpanded(index));
    });
    _body->addWidget(_tree);
    layout->addWidget(_body, 1);

    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setMinimumSize(72, 36);
    close->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(MaterialColors::blue.shade(700).name()));
    layout->addWidget(close, 0, Qt::AlignHCenter);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Fills the tree from the constructor's arguments, so there is content before the first
    // refresh, which comes one full interval later. Until then the title shows the caller's count.
    _show();
    // A refresh still out is not asked again (see PeriodicRequest).
    connect(_refreshTimer, &QTimer::timeout, this,
            [this] { _refreshTicks.tick([this] { return _refresh(); }, QStringLiteral("更新在线成员详情失败: ")); });
    // Closing stops the refresh at once; the dialog itself goes a little later.
    connect(this, &QDialog::finished, _refreshTimer, &QTimer::stop);
    _refreshTimer->start(refreshInterval);
}

// Width is 90% of the window but at most 420; height is 80% but at least 240. A 400x600 window
// gives 360x480, and a 1000x250 one gives 420x240.
QSize OnlineMembersDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(420, int(windowSize.width() * 0.9)), qMax(240, int(windowSize.height() * 0.8)));
}

QCoro::Task<> OnlineMembersDialog::_refresh() {
    // The dialog can be destroyed while the request is awaited. The guard lives in the coroutine,
    // so it can still be asked afterwards.
    const PageGuard self(this);
    const quint64 refresh = _refreshes.start();
    try {
        QList<WorkspaceMemberOnlineDetail> members = co_await _workspaceRepository.getWorkspaceMemberOnlineDetails(_workspaceId);
        // The guard is tested first because _refreshes is itself a member and must not be read
        // once the dialog is gone.
        if (!self || !_refreshes.isCurrent(refresh))
            co_return;
        // Count before the move, which leaves the local list without its contents.
        _currentCount = countOnline(members);
        _currentMembers = std::move(members);
        _show();
    } catch (const ApiError &e) {
        qInfo().noquote() << QStringLiteral("更新在线成员详情失败: ") + e.toString();
    }
}

void OnlineMembersDialog::_show() {
    _title->setText(QStringLiteral("在线成员 (%1)").arg(_currentCount));
    // The rows are made anew at each refresh: the open members, the keyboard's row and the scroll
    // stay where they were, so a refresh never moves what the user is reading.
    QSet<qint64> expanded;
    // Open rows are remembered by user id, since a member's row number can change between
    // refreshes. All of this has to be read before the model is cleared, which invalidates the
    // indexes.
    for (int row = 0; row < _model->rowCount(); ++row)
        if (_tree->isExpanded(_model->index(row, 0)))
            expanded.insert(_model->item(row)->data(Qt::UserRole).toLongLong());
    const QModelIndex current = _tree->currentIndex();
    // The current row may be a device, in which case its parent is the member to look for again.
    const QModelIndex currentMember = current.parent().isValid() ? current.parent() : current;
    const std::optional<qint64> currentUser =
        currentMember.isValid() ? std::optional(currentMember.data(Qt::UserRole).toLongLong()) : std::nullopt;
    // A device is remembered by its position under the member; -1 means that the member row itself
    // was current, or nothing was.
    const int currentDevice = current.parent().isValid() ? current.row() : -1;
    const int scrolled = _tree->verticalScrollBar()->value();
    _model->clear();
    for (const WorkspaceMemberOnlineDetail &member : _currentMembers) {
        // Offline members may be in the list but get no row, so the row count can be smaller than
        // the list.
        if (!member.is_online)
            continue;
        auto *row = new QStandardItem;
        const bool isCurrent = _currentUserId && member.userId == *_currentUserId;
        // The id sits in Qt::UserRole itself; the dialog's own roles start one higher and do not
        // collide with it.
        row->setData(member.userId, Qt::UserRole);
        row->setData(QStringLiteral("member"), KindRole);
        row->setData(member.username, NameRole);
        row->setData(member.username + (isCurrent ? QStringLiteral(" (当前用户)") : QString()), Qt::DisplayRole);
        row->setData(isCurrent, IsCurrentUserRole);
        row->setData(member.role, RoleRole);
        row->setData(WorkspaceRoleLook::displayName(member.role), RoleNameRole);
        // This number is the member's own device_count, not a count of the device rows added
        // below.
        row->setData(QString::number(member.device_count) + QStringLiteral(" 个设备"), DeviceCountTextRole);
        for (const WorkspaceMemberOnlineDevice &device : member.devices) {
            auto *child = new QStandardItem;
            child->setData(QStringLiteral("device"), KindRole);
            child->setData(device.device_name, NameRole);
            child->setData(device.device_name, Qt::DisplayRole);
            child->setData(device.platform, PlatformRole);
            child->setData(QStringLiteral("平台: ") + device.platform, PlatformTextRole);
            // Without a current action the text is empty, which the delegate takes as the sign to
            // leave out the third line.
            child->setData(device.current_action ? QStringLiteral("操作: ") + *device.current_action : QString(), ActionTextRole);
            row->appendRow(child);
        }
        // The row must be in the model before the next steps, because an item outside a model has
        // no valid index to expand or make current.
        _model->appendRow(row);
        if (expanded.contains(member.userId))
            _tree->setExpanded(row->index(), true);
        if (currentUser && member.userId == *currentUser) {
            // If the remembered device position no longer exists, the member row becomes current
            // instead. For example, position 2 is invalid once two devices are left. A member who
            // has gone offline leaves no current row.
            const QModelIndex device = currentDevice >= 0 ? _model->index(currentDevice, 0, row->index()) : QModelIndex();
            _tree->selectionModel()->setCurrentIndex(device.isValid() ? device : row->index(), QItemSelectionModel::NoUpdate);
        }
    }
    // Page 0 is the "暂无在线成员" label and page 1 the tree, in the order the constructor added them.
    _body->setCurrentIndex(_model->rowCount() == 0 ? 0 : 1);
    // The layout is forced now so that the scroll bar has the range of the new rows; otherwise the
    // old position could be clamped against an outdated range. It is restored last because making
    // a row current can itself scroll the view. With a shorter list the bar stops at its new
    // maximum.
    _tree->doItemsLayout();
    _tree->verticalScrollBar()->setValue(scrolled);
}

QSize OnlineMemberDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const bool member = index.data(OnlineMembersDialog::KindRole).toString() == QLatin1String("member");
    const bool action = !index.data(OnlineMembersDialog::ActionTextRole).toString().isEmpty();
    return QSize(option.rect.width(), member ? 60 : (action ? 62 : 44));
}

void OnlineMemberDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    using D = OnlineMembersDialog;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const QFontMetrics small(sizedFont(option.font, 12));
    if (index.data(D::KindRole).toString() == QLatin1String("member")) {
        // NameRole is the bare name. The display text already carries the current-user suffix,
        // which is drawn separately below in its own style.
        const QString name = index.data(D::NameRole).toString();
        const QColor roleColour = WorkspaceRoleLook::colour(index.data(D::RoleRole).toString());
        // Avatar: the name's first character, upper-cased; none for an empty name.
        const QRect avatar(r.left() + 4, r.top() + 10, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(roleColour);
        p->drawEllipse(avatar);
        p->setPen(Qt::white);
        p->setFont(sizedFont(option.font, 16, QFont::Bold));
        p->drawText(avatar, Qt::AlignCenter, name.isEmpty() ? QString() : QString(name.front()).toUpper());

        const int x = avatar.right() + 12;
        // Keeps 24 px at the right edge free for the online dot.
        const int right = r.right() - 24;
        const QFont bold = sizedFont(option.font, 14, QFont::Bold);
        const QFontMetrics boldMetrics(bold);
        // Another 80 px is held back for the current-user mark, on every member row. In a row 400
        // px wide starting at 0, x is 55 and right is 375, so the name gets 240 px before it is
        // elided.
        QString shownName = boldMetrics.elidedText(name, Qt::ElideRight, qMax(0, right - x - 80));
        p->setFont(bold);
        p->setPen(QColor(0x21, 0x21, 0x21));
        // Drawing at a point places the text's baseline there, so the ascent is added to set its
        // top 10 px down.
        p->drawText(QPoint(x, r.top() + 10 + boldMetrics.ascent()), shownName);
        if (index.data(D::IsCurrentUserRole).toBool()) {
            p->setFont(sizedFont(option.font, 13));
            p->setPen(MaterialColors::grey.shade(600));
            // Placed after the elided name, so the mark follows what is really drawn.
            p->drawText(QPoint(x + boldMetrics.horizontalAdvance(shownName) + 4, r.top() + 10 + boldMetrics.ascent()),
                        QStringLiteral("(当前用户)"));
        }
        const QString roleName = index.data(D::RoleNameRole).toString();
        // The tag grows with the role name, leaving 6 px on each side of the text.
        const QRect tag(x, r.top() + 34, small.horizontalAdvance(roleName) + 12, small.height() + 4);
        QColor tint = roleColour;
        tint.setAlphaF(0.2);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawRoundedRect(tag, 4, 4);
        p->setFont(sizedFont(option.font, 12));
        p->setPen(roleColour);
        p->drawText(tag, Qt::AlignCenter, roleName);
        p->setPen(MaterialColors::grey.shade(600));
        // A long role name can use up the line; the width then stops at 0 rather than going
        // negative.
        p->drawText(QRect(tag.right() + 8, tag.top(), qMax(0, right - tag.right() - 8), tag.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, index.data(D::DeviceCountTextRole).toString());
        // The dot needs no condition, as _show creates rows for online members only.
        p->setPen(Qt::NoPen);
        p->setBrush(ComponentStyles::brand().accent);
        p->drawEllipse(QPointF(r.right() - 10, r.center().y()), 4, 4);
    } else {
        const QRect icon(r.left() + 4, r.top() + 12, 20, 20);
        platformIcon(index.data(D::PlatformRole).toString(), MaterialColors::grey.shade(700)).paint(p, icon);
        const int x = icon.right() + 10;
        // Shared by the three text lines, each 18 px high and elided to this width. In a row 400
        // px wide starting at 0, x is 33 and the width 362.
        const int width = qMax(0, r.right() - x - 4);
        p->setFont(sizedFont(option.font, 13, QFont::DemiBold));
        p->setPen(QColor(0x21, 0x21, 0x21));
        p->drawText(QRect(x, r.top() + 4, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(index.data(D::NameRole).toString(), Qt::ElideRight, width));
        p->setFont(sizedFont(option.font, 12));
        p->setPen(MaterialColors::grey.shade(600));
        p->drawText(QRect(x, r.top() + 22, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    small.elidedText(index.data(D::PlatformTextRole).toString(), Qt::ElideRight, width));
        const QString action = index.data(D::ActionTextRole).toString();
        if (!action.isEmpty()) {
            p->setPen(MaterialColors::blue.primary());
            p->drawText(QRect(x, r.top() + 40, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        small.elidedText(action, Qt::ElideRight, width));
        }
    }
    p->restore();
}
