/*
 * Holds the workspaces behind a list of cards and draws, measures and hit-tests those cards in two
 * layouts. The model keeps the workspaces by row, while the current mark, roles and unread counts
 * are kept apart by id and joined in data(). The delegate reads these through the model's roles:
 * sizeHint() reserves the height that paint() then fills, and partRect() gives the button areas
 * for both drawing and clicks. Mouse releases and keys filtered from the list both end in
 * partClicked. A change to the metrics or to a row of the card has to be made in sizeHint() and
 * paint() together.
 */
#include "screens/workspaces/workspace_card_model.h"

#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "services/api_service.h"
#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/failure.h"
#include "views/workspaces/workspace_look.h"
#include "widgets/count_badge.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QUrl>

WorkspaceCardModel::WorkspaceCardModel(QObject *parent) : QAbstractListModel(parent) {}

// Replaces the rows and works out again which local names occur more than once. The current mark,
// roles and unread counts survive the reset, since they are keyed by id and not by row.
void WorkspaceCardModel::setWorkspaces(const QList<Workspace> &workspaces) {
    beginResetModel();
    _workspaces = workspaces;
    QSet<QString> seen;
    _sharedLocalNames.clear();
    for (const Workspace &w : _workspaces) {
        if (!w.isLocal())
            continue;
        // The first use of a name goes into `seen` and a second one marks it as shared. Two local
        // workspaces "A" and two cloud ones "B" leave just "A" in the set.
        if (seen.contains(w.name))
            _sharedLocalNames.insert(w.name);
        seen.insert(w.name);
    }
    endResetModel();
}

namespace {
// The server a local workspace was made on, as a user knows it: its host and port.
QString serverText(const Workspace &w) {
    if (!w.serverOrigin || w.serverOrigin->isEmpty())
        return QStringLiteral("服务器未知");
    const QUrl url(*w.serverOrigin);
    // Text that parses without a host is shown whole. QUrl::port() is -1 when the address names no
    // port, so host "shop" with port 8080 gives "服务器 shop:8080", and without a port "服务器 shop".
    const QString host = url.host().isEmpty() ? *w.serverOrigin : url.host();
    return QStringLiteral("服务器 ") + (url.port() > 0 ? host + QLatin1Char(':') + QString::number(url.port()) : host);
}
} // namespace

// Passing no id or no storage type leaves no card current, because an empty optional never equals
// a value.
void WorkspaceCardModel::setCurrent(std::optional<qint64> id, std::optional<QString> storageType) {
    _currentId = id;
    _currentStorageType = std::move(storageType);
    _changedAll({CurrentRole});
}

void WorkspaceCardModel::setRoles(const QMap<qint64, QString> &roles) {
    _roles = roles;
    _changedAll({RoleNameRole, RoleKeyRole});
}

void WorkspaceCardModel::setUnreadCounts(const QMap<qint64, int> &counts) {
    _unread = counts;
    _changedAll({UnreadCountRole, UnreadTextRole});
}

int WorkspaceCardModel::rowOfName(const QString &name) const {
    for (int row = 0; row < _workspaces.size(); ++row)
        if (_workspaces[row].name == name)
            return row;
    return -1;
}

// Announces a change on every row. An empty list has no first or last index to name, so it emits
// nothing. The roles sent from here don't enter sizeHint(), so card heights stay as they are; the
// roles that do enter it change through the reset in setWorkspaces().
void WorkspaceCardModel::_changedAll(const QList<int> &roles) {
    if (!_workspaces.isEmpty())
        emit dataChanged(index(0), index(int(_workspaces.size()) - 1), roles);
}

// A valid parent has no children, as the list is flat.
int WorkspaceCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_workspaces.size()); }

QVariant WorkspaceCardModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Workspace &w = _workspaces.at(index.row());
    // Roles and unread counts are looked up for cloud workspaces only, so a local workspace whose
    // id equals a cloud one's doesn't pick up its badges.
    const bool cloud = w.storage_type == QLatin1String("server");
    switch (role) {
    case Qt::DisplayRole:
        return w.name;
    case IdRole:
        return w.id;
    case StorageTypeRole:
        return w.storage_type;
    case StorageTextRole:
        return WorkspaceLook::storageText(w.storage_type);
    case CurrentRole:
        // Both must match, since an id alone could mean a local or a cloud workspace.
        return _currentId == w.id && _currentStorageType == w.storage_type;
    case RoleKeyRole:
        return cloud ? _roles.value(w.id) : QString();
    case RoleNameRole:
        return cloud && _roles.contains(w.id) ? WorkspaceRoleLook::displayName(_roles.value(w.id)) : QString();
    case UnreadCountRole:
        return cloud ? _unread.value(w.id, 0) : 0;
    case UnreadTextRole: {
        const int count = cloud ? _unread.value(w.id, 0) : 0;
        // The empty text for a count of 0 is what tells paint() to leave the badge out.
        return count > 0 ? CountBadge::badgeText(count, 999) : QString();
    }
    case SharedRole:
        return cloud && w.is_shared;
    case DescriptionRole:
        return w.description.value_or(QString());
    case ServerTextRole:
        return w.isLocal() && _sharedLocalNames.contains(w.name) ? serverText(w) : QString();
    default:
        return {};
    }
}

void switchToWorkspace(QWidget *page, WorkspaceCardModel *model, const Workspace &workspace, const QString &successPrefix) {
    try {
        // Runs before the marking moves, so a throw here leaves the old card marked as current and
        // goes to the error snack bar.
        ApiService::instance().setCurrentWorkspace(workspace);
        if (!PageGuard(page))
            return;
        model->setCurrent(workspace.id, workspace.storage_type);
        showSuccessSnackBar(page, successPrefix + workspace.name);
    } catch (const std::exception &e) {
        if (PageGuard(page))
            showErrorSnackBar(page, QStringLiteral("切换 Workspace 失败: ") + failureTextForm(e));
    }
}

// ---- the card ----

namespace {
// Pixel metrics shared by sizeHint(), partRect() and paint(): the outer margins, the inner
// padding, the icon's side, and the heights of the title row, a text line and the button row.
constexpr int kOuterX = 12;
constexpr int kOuterY = 6;
constexpr int kPad = 16;
constexpr int kIcon = 48;
constexpr int kTitleRow = 28;
constexpr int kLine = 20;
constexpr int kBottomRow = 34;

QRect cardRect(const QRect &item) { return item.adjusted(kOuterX, kOuterY, -kOuterX, -kOuterY); }

// Prefers the palette of the widget being drawn over the one in the option.
QColor primaryOf(const QStyleOptionViewItem &option) {
    return (option.widget ? option.widget->palette() : option.palette).color(QPalette::Highlight);
}
} // namespace

WorkspaceCardDelegate::WorkspaceCardDelegate(Layout layout, QObject *parent) : QStyledItemDelegate(parent), _layout(layout) {}

// Adds up the same rows that paint() draws. The icon sets a minimum of 48 for the content. A plain
// Dashboard card is 12 + 32 + 48 + 10 + 34 = 136 high; with the shared pill and a description the
// content is 28 + 24 + 44 = 96 and the card 184. In the List layout those two cards are 92 and 116
// high.
QSize WorkspaceCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const bool shared = index.data(WorkspaceCardModel::SharedRole).toBool();
    const bool described = !index.data(WorkspaceCardModel::DescriptionRole).toString().isEmpty();
    const bool server = !index.data(WorkspaceCardModel::ServerTextRole).toString().isEmpty();
    int content = kTitleRow + (shared ? kLine + 4 : 0) + (server ? kLine : 0);
    int height = 0;
    if (_layout == Layout::Dashboard) {
        // Two lines are reserved for any description, even one that wraps to a single line, so the
        // height needs no text measuring.
        content += described ? 2 * kLine + 4 : 0;
        height = 2 * kOuterY + 2 * kPad + qMax(kIcon, content) + 10 + kBottomRow;
    } else {
        content += described ? kLine : 0;
        height = 2 * kOuterY + 2 * kPad + qMax(kIcon, content);
    }
    // The 400 stands in for the width while the option's rect has none.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 400, height);
}

// QRect::right() and bottom() name the last pixel inside, hence the + 1 terms. For a Dashboard
// item of 400 by 136 at the origin, the inner area ends at x 371 and y 113; Enter then starts at
// 292, 80 and Details at 208, 80, with 8 pixels between them.
QRect WorkspaceCardDelegate::partRect(const QRect &item, Part part) const {
    const QRect inner = cardRect(item).adjusted(kPad, kPad, -kPad, -kPad);
    if (_layout == Layout::Dashboard) {
        const QRect enter(inner.right() - 80 + 1, inner.bottom() - kBottomRow + 1, 80, kBottomRow);
        if (part == Part::Enter)
            return enter;
        if (part == Part::Details)
            return QRect(enter.left() - 8 - 76, enter.top(), 76, kBottomRow);
        return part == Part::Card ? item : QRect();
    }
    if (part == Part::Info)
        return QRect(inner.right() - 36 + 1, inner.center().y() - 18, 36, 36);
    return part == Part::Card ? item : QRect();
}

// _keyPressed() steps through this list by index, so its order is the order in which Right visits
// the buttons.
QList<WorkspaceCardDelegate::Part> WorkspaceCardDelegate::_keyboardParts() const {
    if (_layout == Layout::Dashboard)
        return {Part::Details, Part::Enter};
    return {Part::Info};
}

namespace {
// Hands the list's keys to the delegate before the list moves or activates anything.
class WorkspaceCardKeyFilter : public QObject {
public:
    // Parented to the list, which therefore deletes it.
    WorkspaceCardKeyFilter(QListView *list, std::function<bool(QKeyEvent *)> onKey)
        : QObject(list), _onKey(std::move(onKey)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        // True stops the key here, and false lets the list handle it as usual.
        return _onKey(static_cast<QKeyEvent *>(event));
    }

private:
    std::function<bool(QKeyEvent *)> _onKey;
};
} // namespace

// Call this after the list has its model: the connections below are made to the model and
// selection model present now, and a later setModel() brings a new selection model that they don't
// cover. The key filter calls back into this delegate, so the delegate has to live as long as the
// list takes keys.
void WorkspaceCardDelegate::attachKeyboard(QListView *list) {
    list->installEventFilter(new WorkspaceCardKeyFilter(list, [this, list](QKeyEvent *event) { return _keyPressed(list, event); }));
    const auto dropRing = [this, list] {
        if (_keyboardPart == Part::Card)
            return;
        _keyboardPart = Part::Card;
        list->viewport()->update();
    };
    // Needed besides currentChanged, because a selection model emits no signals when it is reset.
    connect(list->model(), &QAbstractItemModel::modelReset, this, dropRing);
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, dropRing);
}

bool WorkspaceCardDelegate::_keyPressed(QListView *list, QKeyEvent *event) {
    // Keys with Shift, Ctrl or Alt stay with the list. The keypad modifier is let through because
    // the numeric pad's Enter carries it.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return false;
    const QList<Part> parts = _keyboardParts();
    const int at = int(parts.indexOf(_keyboardPart)); // -1: none ringed
    switch (event->key()) {
    case Qt::Key_Right:
        // With no ring `at` is -1, so Right picks the first button. On the Dashboard it goes Card,
        // Details, Enter and then stays on Enter. The key is consumed even at the end, so the list
        // doesn't act on it.
        _keyboardPart = at + 1 < parts.size() ? parts[at + 1] : parts.last();
        list->viewport()->update(list->visualRect(current));
        return true;
    case Qt::Key_Left:
        // Left goes back from Enter to Details and then to Card, which means no ring; further
        // presses change nothing.
        _keyboardPart = at > 0 ? parts[at - 1] : Part::Card;
        list->viewport()->update(list->visualRect(current));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (_keyboardPart == Part::Card)
            return false; // the list's own activation: the card as a click on it
        emit partClicked(current.row(), _keyboardPart);
        return true;
    default:
        return false;
    }
}

// The ring of the button the keyboard is on, on the current card of the focused list only.
void WorkspaceCardDelegate::_paintKeyboardRing(QPainter *p, const QStyleOptionViewItem &option, const QColor &primary) const {
    if (_keyboardPart == Part::Card || !(option.state & QStyle::State_HasFocus))
        return;
    // Taken from partRect(), so the ring follows the same area that a click hits.
    const QRect button = partRect(option.rect, _keyboardPart);
    if (button.isEmpty())
        return;
    p->setPen(QPen(primary.darker(170), 2));
    p->setBrush(Qt::NoBrush);
    // Drawn 3 pixels outside the button, so a 36 by 36 info button gets a 42 by 42 ring that
    // leaves its icon clear.
    p->drawRoundedRect(QRectF(button).adjusted(-3, -3, 3, 3), 10, 10);
}

bool WorkspaceCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) {
    // The position is compared in the same viewport coordinates as option.rect.
    if (_layout == Layout::List && partRect(option.rect, Part::Info).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("查看详情"), view);
        return true;
    }
    // Takes down a tip still showing from the info button once the pointer is elsewhere.
    QToolTip::hideText();
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool WorkspaceCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
        return false;
    const QPoint at = mouse->position().toPoint();
    // Card stands unless a button contains the point, so a release in the margin around the drawn
    // frame also counts as the card. Parts that the layout lacks have an empty rect, which
    // contains no point, so one loop serves both layouts.
    Part hit = Part::Card;
    for (const Part part : {Part::Details, Part::Enter, Part::Info})
        if (partRect(option.rect, part).contains(at))
            hit = part;
    emit partClicked(index.row(), hit);
    return true;
}

void WorkspaceCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // paint() needs the workspace itself, so the view must use WorkspaceCardModel directly; behind
    // a proxy model the cast fails and nothing is drawn.
    const auto *model = qobject_cast<const WorkspaceCardModel *>(index.model());
    if (!model)
        return;
    const Workspace &w = model->workspaceAt(index.row());
    const bool current = index.data(WorkspaceCardModel::CurrentRole).toBool();
    const QColor primary = primaryOf(option);
    const QColor grey = MaterialColors::grey.shade(600);
    // Paired with the restore() at the end. A return added in between would leak this card's pen,
    // font and hints into the next one.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);

    // The frame: a deeper shadow and a primary border for the current card.
    const QRect card = cardRect(option.rect);
    const int elevation = current ? 6 : 2;
    // Stacks faint shapes from the largest to the smallest, so the shadow is darkest next to the
    // card. At elevation 6 the outermost one reaches 3 pixels to each side and 6 below, which just
    // uses up the kOuterY margin; a higher value would spill out of the item.
    for (int i = elevation; i > 0; --i) {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0, 0, 0, 6));
        p->drawRoundedRect(QRectF(card).adjusted(-i / 2.0, 0, i / 2.0, i), 12 + i / 2.0, 12 + i / 2.0);
    }
    p->setPen(current ? QPen(primary, 2) : Qt::NoPen);
    p->setBrush((option.state & QStyle::State_MouseOver) ? QColor(0xFA, 0xFA, 0xFA) : QColor(Qt::white));
    p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
    // A current card already has its primary border, so the dashed focus frame is left to the
    // others.
    if ((option.state & QStyle::State_HasFocus) && !current) {
        p->setPen(QPen(MaterialColors::grey.shade(400), 1, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(card).adjusted(2, 2, -2, -2), 11, 11);
    }

    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    p->drawPixmap(inner.left(), inner.top(), WorkspaceLook::iconTile(w.id, kIcon));
    const QString unread = index.data(WorkspaceCardModel::UnreadTextRole).toString();
    if (_layout == Layout::Dashboard && !unread.isEmpty()) {
        const QFont badgeFont = sizedFont(option.font, 11, QFont::Bold);
        // The minimum equals the height of 18, so a single digit sits in a circle. Text 24 pixels
        // wide gives a badge of 34.
        const int width = qMax(18, QFontMetrics(badgeFont).horizontalAdvance(unread) + 10);
        // The right edge is fixed 4 pixels beyond the icon, so longer counts grow to the left over
        // the icon and not into the name.
        const QRect badge(inner.left() + kIcon + 4 - width, inner.top() - 4, width, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(MaterialColors::red.primary());
        p->drawRoundedRect(badge, 9, 9);
        p->setPen(Qt::white);
        p->setFont(badgeFont);
        p->drawText(badge, Qt::AlignCenter, unread);
    }

    const int textLeft = inner.left() + kIcon + 16;
    // The List layout keeps 44 pixels free at the right: the 36 of the info button and a gap of 8.
    const int textRight = _layout == Layout::List ? inner.right() - 44 : inner.right();
    int y = inner.top();
    // The title row: the name takes what the badges leave.
    const QFont pillFont = sizedFont(option.font, 11, QFont::Bold);
    // Collected before the name is drawn, because their total width decides where the name is cut.
    QList<std::pair<QString, QColor>> badges;
    const QString roleName = index.data(WorkspaceCardModel::RoleNameRole).toString();
    if (_layout == Layout::Dashboard && !roleName.isEmpty())
        badges.append({roleName, WorkspaceRoleLook::colour(index.data(WorkspaceCardModel::RoleKeyRole).toString())});
    if (_layout == Layout::List && current)
        badges.append({QStringLiteral("当前"), primary});
    badges.append({WorkspaceLook::storageText(w.storage_type), WorkspaceLook::storageColour(w.storage_type)});
    int badgesWidth = 0;
    for (const auto &[text, colour] : badges)
        badgesWidth += WorkspaceLook::pillWidth(pillFont, text) + 6;
    const QFont nameFont = sizedFont(option.font, 18, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont);
    // On a Dashboard card 400 wide the text runs from x 92 to 371. Pills of 60 and 40 take 112
    // with their gaps, which leaves 163 for the name. The name keeps at least 40 pixels however
    // wide the badges are.
    const QString name = nameMetrics.elidedText(w.name, Qt::ElideRight, qMax(40, textRight - textLeft - badgesWidth - 4));
    p->setFont(nameFont);
    p->setPen(current ? primary : QColor(0x21, 0x21, 0x21));
    const int nameWidth = nameMetrics.horizontalAdvance(name);
    p->drawText(QRect(textLeft, y, nameWidth + 2, kTitleRow), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Badges follow the name's drawn width, so a short name has them close beside it and not at
    // the right edge.
    int x = textLeft + nameWidth + 8;
    for (const auto &[text, colour] : badges)
        x = WorkspaceLook::paintPill(p, x, y + kTitleRow / 2, pillFont, text, colour) + 6;
    y += kTitleRow;

    const QFont smallFont = sizedFont(option.font, 13);
    // Which server a local workspace was made on, where its name alone would not say which it is.
    if (const QString server = index.data(WorkspaceCardModel::ServerTextRole).toString(); !server.isEmpty()) {
        // The 16 pixel icon is centred in the 20 pixel line, and the text starts 20 to its right.
        p->drawPixmap(textLeft, y + (kLine - 16) / 2, MaterialIcons::icon("dns", grey, 16).pixmap(16, 16));
        p->setFont(smallFont);
        p->setPen(grey);
        p->drawText(QRect(textLeft + 20, y, textRight - textLeft - 20, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(smallFont).elidedText(server, Qt::ElideRight, textRight - textLeft - 20));
        // Each optional row moves y by what sizeHint() added for it, and a row that isn't drawn
        // takes no space.
        y += kLine;
    }
    const QString description = index.data(WorkspaceCardModel::DescriptionRole).toString();
    // Captures y by reference and advances it, so the place of the call decides where the pill
    // goes: above the description on the Dashboard, below it in the List.
    auto paintShared = [&] {
        if (!index.data(WorkspaceCardModel::SharedRole).toBool())
            return;
        WorkspaceLook::paintPill(p, textLeft, y + 2 + kLine / 2, sizedFont(option.font, 11), QStringLiteral("共享"),
                                 WorkspaceLook::sharedPillColour(), QColor(0x42, 0x42, 0x42));
        y += kLine + 4;
    };
    if (_layout == Layout::Dashboard) {
        paintShared();
        if (!description.isEmpty()) {
            p->setFont(smallFont);
            p->setPen(grey);
            // The limit of 2 matches the two lines that sizeHint() reserves.
            const QStringList lines = wrappedLines(description, smallFont, textRight - textLeft, 2);
            for (qsizetype i = 0; i < lines.size(); ++i)
                p->drawText(QRect(textLeft, y + 2 + int(i) * kLine, textRight - textLeft, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                            lines[i]);
        }
        // The bottom row: "当前" at the left, "详情" and "进入" at the right.
        const QRect bottom(inner.left(), inner.bottom() - kBottomRow + 1, inner.width(), kBottomRow);
        if (current)
            WorkspaceLook::paintPill(p, bottom.left(), bottom.center().y(), pillFont, QStringLiteral("当前"), primary);
        const QRect details = partRect(option.rect, Part::Details);
        const QFont buttonFont = sizedFont(option.font, 14, QFont::Medium);
        p->setFont(buttonFont);
        p->drawPixmap(details.left() + 6, details.center().y() - 9, MaterialIcons::icon("info", grey, 18).pixmap(18, 18));
        p->setPen(grey);
        // The offset of 28 is the 6 before the icon, its 18 and a gap of 4.
        p->drawText(details.adjusted(28, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("详情"));
        const QRect enter = partRect(option.rect, Part::Enter);
        p->setPen(Qt::NoPen);
        p->setBrush(primary);
        p->drawRoundedRect(enter, 8, 8);
        p->setPen(Qt::white);
        p->drawText(enter.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("进入"));
        p->drawPixmap(enter.right() - 26, enter.center().y() - 8, MaterialIcons::icon("arrow_forward", Qt::white, 16).pixmap(16, 16));
        // Comes after the buttons, so that their fill can't cover the ring.
        _paintKeyboardRing(p, option, primary);
    } else {
        if (!description.isEmpty()) {
            p->setFont(smallFont);
            p->setPen(grey);
            // Stops at the first line break, since this layout reserves a single line; what is too
            // wide is cut with an ellipsis.
            p->drawText(QRect(textLeft, y, textRight - textLeft, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(smallFont).elidedText(description.split(QLatin1Char('\n')).first(), Qt::ElideRight,
                                                           textRight - textLeft));
            y += kLine;
        }
        paintShared();
        const QRect info = partRect(option.rect, Part::Info);
        // The 24 pixel icon is centred in a 36 pixel area, so clicks slightly beside it still
        // count as the button.
        p->drawPixmap(info.center().x() - 12, info.center().y() - 12,
                      MaterialIcons::icon("info", MaterialColors::green.primary(), 24).pixmap(24, 24));
        _paintKeyboardRing(p, option, primary);
    }
    p->restore();
}
