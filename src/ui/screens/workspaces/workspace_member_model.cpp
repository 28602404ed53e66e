/*
 * Supplies the rows of a member list and paints them. The model keeps the members, the current
 * user's id and a map of online flags, and turns them into finished texts in data(); the delegate
 * reads those roles and draws a row in one of two layouts. The card and menu rectangles are shared
 * by painting and the click test, and the height hint adds up the same steps that painting takes,
 * so a changed size must be changed in each of these places.
 */
#include "screens/workspaces/workspace_member_model.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/dates/china_time.h"
#include "views/workspaces/workspace_look.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

WorkspaceMemberModel::WorkspaceMemberModel(QObject *parent) : QAbstractListModel(parent) {}

// The joining texts are built within the same reset as the members, so an entry of one list
// belongs to the same row of the other. The user id and the online flags are kept, as both go by
// user id and not by row.
void WorkspaceMemberModel::setMembers(const QList<WorkspaceMember> &members) {
    beginResetModel();
    _members = members;
    _joinedTexts.clear();
    for (const WorkspaceMember &m : _members) {
        const QString joined = ChinaTime::displayText(m.joined_at);
        // A missing time stays an empty string without the prefix, because sizeHint() and paint()
        // leave the line out when the text is empty.
        _joinedTexts.append(joined.isEmpty() ? QString() : QStringLiteral("加入时间: ") + joined);
    }
    endResetModel();
}

void WorkspaceMemberModel::setCurrentUserId(std::optional<qint64> userId) {
    _currentUserId = userId;
    // Without rows there is no valid first or last index to announce, so the signal is skipped;
    // rows set later read the new id anyway.
    if (!_members.isEmpty())
        emit dataChanged(index(0), index(int(_members.size()) - 1), {IsCurrentUserRole});
}

void WorkspaceMemberModel::setOnline(const QMap<qint64, bool> &online) {
    _online = online;
    if (!_members.isEmpty())
        emit dataChanged(index(0), index(int(_members.size()) - 1), {OnlineTextRole});
}

// Searches from the top with an exact, case-sensitive comparison. The first match wins if a name
// occurs twice, and -1 means that no row has it.
int WorkspaceMemberModel::rowOfName(const QString &username) const {
    for (int row = 0; row < _members.size(); ++row)
        if (_members[row].username == username)
            return row;
    return -1;
}

// A flat list has rows only under the invalid root index, so a valid parent gives 0.
int WorkspaceMemberModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_members.size()); }

QVariant WorkspaceMemberModel::data(const QModelIndex &index, int role) const {
    // Turns away invalid indexes, indexes of another model and rows past the end, which keeps the
    // at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorkspaceMember &m = _members.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m.username;
    case UserIdRole:
        return m.userId;
    case RoleKeyRole:
        return m.role;
    case RoleNameRole:
        return WorkspaceRoleLook::displayName(m.role);
    case IsCurrentUserRole:
        // An empty optional equals no value, so no row is marked until a user id has been set.
        return _currentUserId == m.userId;
    case InviterTextRole:
        return m.invited_by_username ? QStringLiteral("由 ") + *m.invited_by_username + QStringLiteral(" 邀请") : QString();
    case JoinedTextRole:
        return _joinedTexts.value(index.row());
    case OnlineTextRole:
        return _online.value(m.userId, false) ? QStringLiteral("在线") : QStringLiteral("离线");
    case HasMenuRole:
        return m.role != QLatin1String("owner");
    default:
        return {};
    }
}

// ---- rows ----

namespace {
constexpr int kAvatar = 40;
constexpr int kMemberLine = 20;
constexpr int kSmallLine = 18;

// A management card leaves 4 pixels free above and below, which puts 8 between neighbours. Those 8
// pixels are the first term of the height in sizeHint().
QRect cardOf(const QRect &item, WorkspaceMemberDelegate::Layout layout) {
    return layout == WorkspaceMemberDelegate::Layout::ManagementCard ? item.adjusted(0, 4, 0, -4) : item;
}

// A first character stored as a surrogate pair keeps both of its UTF-16 units, since one alone is
// not a valid character. The painter's pen, brush and font stay changed afterwards, so the caller
// sets its own before drawing on.
void paintAvatar(QPainter *p, const QRect &box, const QString &name, const QColor &colour, const QFont &base) {
    p->setPen(Qt::NoPen);
    p->setBrush(colour);
    p->drawEllipse(box);
    // A name without a first character shows "?".
    const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(name.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    p->setPen(Qt::white);
    p->setFont(sizedFont(base, 17, QFont::Bold));
    p->drawText(box, Qt::AlignCenter, letter);
}
} // namespace

WorkspaceMemberDelegate::WorkspaceMemberDelegate(Layout layout, QObject *parent) : QStyledItemDelegate(parent), _layout(layout) {}

QSize WorkspaceMemberDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    if (_layout == Layout::DetailRow)
        return QSize(width, 60);
    int height = 8 + 14 + kMemberLine + 4 + kMemberLine + 14;
    if (!index.data(WorkspaceMemberModel::InviterTextRole).toString().isEmpty())
        height += kSmallLine;
    if (!index.data(WorkspaceMemberModel::JoinedTextRole).toString().isEmpty())
        height += kSmallLine;
    return QSize(width, height);
}

QRect WorkspaceMemberDelegate::menuRect(const QRect &item) const {
    if (_layout != Layout::ManagementCard)
        return {};
    const QRect card = cardOf(item, _layout);
    // right() is the last pixel inside a QRect, hence the + 1. For a card from 0 to 399 the button
    // covers 352 to 387 and leaves 12 pixels free at the edge.
    return QRect(card.right() - 12 - 36 + 1, card.center().y() - 18, 36, 36);
}

// Turns a left-button release on the menu button into menuRequested and reports the event as
// handled; in all other cases it returns false. HasMenuRole is asked too, because menuRect() gives
// a rectangle even for an owner's row, where no button is drawn.
bool WorkspaceMemberDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) {
    if (_layout != Layout::ManagementCard || event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QRect menu = menuRect(option.rect);
    if (mouse->button() != Qt::LeftButton || !menu.contains(mouse->position().toPoint()) ||
        !index.data(WorkspaceMemberModel::HasMenuRole).toBool())
        return false;
    // The rectangle is in viewport coordinates while a popup needs global ones, so the point is
    // mapped through the view that option.widget holds.
    QPoint below = menu.bottomLeft();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        below = view->viewport()->mapToGlobal(below);
    emit menuRequested(index.row(), below);
    return true;
}

void WorkspaceMemberDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const WorkspaceMemberModel *>(index.model());
    // memberAt() belongs to this model class, so a row that comes through a proxy model is not
    // painted.
    if (!model)
        return;
    const WorkspaceMember &m = model->memberAt(index.row());
    const QColor roleColour = WorkspaceRoleLook::colour(m.role);
    const QColor grey = MaterialColors::grey.shade(600);
    const QColor primary = (option.widget ? option.widget->palette() : option.palette).color(QPalette::Highlight);
    const bool isCurrentUser = index.data(WorkspaceMemberModel::IsCurrentUserRole).toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QRect card = cardOf(option.rect, _layout);
    if (_layout == Layout::ManagementCard) {
        p->setPen(QPen(QColor(0, 0, 0, 20), 1));
        p->setBrush(Qt::white);
        // Half a pixel inwards puts the 1 pixel border on whole pixels, so antialiasing does not
        // spread it over two.
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    const int padX = _layout == Layout::ManagementCard ? 14 : 4;
    const QRect avatar(card.left() + padX, card.center().y() - kAvatar / 2, kAvatar, kAvatar);
    paintAvatar(p, avatar, m.username, roleColour, option.font);

    const int left = avatar.right() + 13;
    // Texts end 8 pixels before the menu button, or 70 before the right edge in a detail row,
    // which leaves room for the online badge. The menu's space is kept free in an owner's card as
    // well.
    const int right = _layout == Layout::ManagementCard ? menuRect(option.rect).left() - 8 : card.right() - 70;
    const QFont nameFont = sizedFont(option.font, 15, QFont::Medium);
    const QFont pillFont = sizedFont(option.font, 11, QFont::Bold);
    const QFont smallFont = sizedFont(option.font, 12);
    const QString roleName = index.data(WorkspaceMemberModel::RoleNameRole).toString();
    const QString inviter = index.data(WorkspaceMemberModel::InviterTextRole).toString();
    const QString tag = QStringLiteral("(当前用户)");

    int y = _layout == Layout::ManagementCard ? card.top() + 14 : card.top() + 10;
    // First line: the name, on the detail card followed by the tag.
    const QFontMetrics nameMetrics(nameFont);
    const int tagWidth = QFontMetrics(smallFont).horizontalAdvance(tag) + 6;
    const bool tagOnNameLine = _layout == Layout::DetailRow && isCurrentUser;
    // The tag's width is taken off first, so a long name is shortened and the tag still fits
    // behind it. In a very narrow row the name is still given 30 pixels.
    const QString name = nameMetrics.elidedText(m.username, Qt::ElideRight, qMax(30, right - left - (tagOnNameLine ? tagWidth : 0)));
    p->setFont(nameFont);
    p->setPen(QColor(0x21, 0x21, 0x21));
    p->drawText(QRect(left, y, right - left, kMemberLine), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (tagOnNameLine) {
        p->setFont(smallFont);
        p->setPen(grey);
        // Measured from the shortened name, so the tag follows what was really drawn.
        p->drawText(QRect(left + nameMetrics.horizontalAdvance(name) + 6, y, tagWidth, kMemberLine), Qt::AlignLeft | Qt::AlignVCenter, tag);
    }
    y += kMemberLine + 4;
    // Second line: the role pill, then the tag (members screen) or the inviter (detail card).
    int x = WorkspaceLook::paintPill(p, left, y + kMemberLine / 2, pillFont, roleName, roleColour) + 8;
    p->setFont(smallFont);
    p->setPen(grey);
    if (_layout == Layout::ManagementCard) {
        if (isCurrentUser)
            p->drawText(QRect(x, y, right - x, kMemberLine), Qt::AlignLeft | Qt::AlignVCenter, tag);
        y += kMemberLine;
        for (const QString &line : {inviter, index.data(WorkspaceMemberModel::JoinedTextRole).toString()}) {
            // A skipped line does not move y either, which matches the height that sizeHint()
            // counted.
            if (line.isEmpty())
                continue;
            p->drawText(QRect(left, y, right - left, kSmallLine), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(smallFont).elidedText(line, Qt::ElideRight, right - left));
            y += kSmallLine;
        }
        if (index.data(WorkspaceMemberModel::HasMenuRole).toBool()) {
            const QRect menu = menuRect(option.rect);
            p->drawPixmap(menu.center().x() - 11, menu.center().y() - 11, MaterialIcons::icon("more_vert", grey, 22).pixmap(22, 22));
        }
    } else {
        if (!inviter.isEmpty())
            p->drawText(QRect(x, y, right - x, kMemberLine), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(smallFont).elidedText(inviter, Qt::ElideRight, qMax(0, right - x)));
        // The online badge at the right end.
        // Compared as UTF-16: a Latin-1 view of the UTF-8 bytes of "在线" never equals it.
        const bool online = index.data(WorkspaceMemberModel::OnlineTextRole).toString() == QStringLiteral("在线");
        const QColor colour = online ? primary : MaterialColors::grey.shade(500);
        const QString text = online ? QStringLiteral("在线") : QStringLiteral("离线");
        const int textWidth = QFontMetrics(smallFont).horizontalAdvance(text);
        const int badgeRight = card.right() - 4;
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        // The dot's centre lies 10 pixels left of the text; its radius of 4 leaves a gap of 6.
        p->drawEllipse(QPointF(badgeRight - textWidth - 10, card.center().y()), 4, 4);
        p->setPen(colour);
        p->drawText(QRect(badgeRight - textWidth, card.top(), textWidth + 1, card.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p->restore();
}
