/*
 * Shows the details of a master-data record, with an optional row of action buttons above the
 * fields and a lookup of the creator's name. The constructor hands the texts to the base dialog,
 * inserts the row, stores the fresh read and then starts the base's loading, in that order. A
 * press travels from a button through the row's pressed signal, as an index, to the callback at
 * that position in the dialog's own action list. Row widths are worked out again on each resize,
 * which decides between icon with text and text alone. The creator lookup is a coroutine that may
 * outlast the dialog, so it checks a guard before opening its result.
 */
#include "views/details/entity_detail_dialog.h"

#include "app/page_guard.h"
#include "audit/audit_detail_text.h"
#include "styling/component_styles.h"
#include "utils/text/code_point_text.h"
#include "views/details/name_lookup_dialog.h"
#include "widgets/tab_chain.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace Text = AuditDetailText;

namespace {
constexpr int kGap = 8;
constexpr int kIconSize = 18;
} // namespace

// Creates one button for each action and leaves icon and text to _layOut, which depends on the
// width. _buttons and _actions stay parallel: the same index names a button, its action and the
// value that pressed carries.
EntityActionRow::EntityActionRow(const QList<EntityActionButton> &actions, QWidget *parent)
    : QWidget(parent), _actions(actions) {
    setObjectName(QStringLiteral("actionRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    for (qsizetype i = 0; i < _actions.size(); ++i) {
        const EntityActionButton &action = _actions.at(i);
        // Counted in code points, so a character stored as a surrogate pair counts once. The
        // longest label decides for the whole row.
        _longestLabel = qMax(_longestLabel, int(codePointCount(action.label)));
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("actionButton"));
        // The visible text may be cut later, so the accessible name and the tooltip keep the full
        // label.
        button->setAccessibleName(action.label);
        button->setToolTip(action.label);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(kIconSize, kIconSize));
        // Equal shares of the row, whatever the labels ask for.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setMinimumHeight(38);
        QColor border = action.color;
        border.setAlphaF(0.5);
        // The focus shows as every control's does, a 2 px ring of the accent; the padding gives
        // back the pixel the wider line takes, so nothing moves.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                             " border-radius: 8px; padding: 6px 4px; font-size: 13px; }"
                                             "QPushButton:hover { background-color: %3; }"
                                             "QPushButton:focus { border: 2px solid %4; padding: 5px 3px; outline: none; }")
                                  .arg(action.color.name(), border.name(QColor::HexArgb),
                                       QColor(action.color.red(), action.color.green(), action.color.blue(), 20)
                                           .name(QColor::HexArgb),
                                       ComponentStyles::brand().accent.name()));
        // The index is captured by value, since the loop variable is gone when the click comes.
        connect(button, &QPushButton::clicked, this, [this, i] { emit pressed(int(i)); });
        row->addWidget(button, 1);
        _buttons << button;
    }
    // The width is provisional until the parent's layout places the row; resizeEvent then repeats
    // the work with the real one.
    _layOut(width());
}

// Estimates the room from label length, without measuring the font. Three buttons whose longest
// label has 4 characters need 3 * (60 + 50) + 16 = 346, so a row 346 wide gets icons and one 345
// wide does not. One answer for the row keeps the buttons alike.
bool EntityActionRow::iconsFit(int width, int count, int longestLabel) {
    return width >= count * (15 * longestLabel + 26 + 24) + kGap * (count - 1);
}

void EntityActionRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layOut(event->size().width());
}

// Changing icons and texts here cannot alter the buttons' widths, because their horizontal size
// policy ignores the size hint; a resize therefore does not set off another one.
void EntityActionRow::_layOut(int width) {
    const int count = int(_actions.size());
    // An empty row has nothing to lay out, and the share below would divide by zero.
    if (count == 0)
        return;
    _showsIcons = iconsFit(width, count, _longestLabel);
    // With 3 buttons in 400 the share is (400 - 16) / 3 = 128, and the text gets 128 - 12 - 24 =
    // 92 beside an icon. In 300 there are no icons: the share is 94 and the text gets 82.
    const int share = (width - kGap * (count - 1)) / count;
    for (int i = 0; i < count; ++i) {
        QPushButton *button = _buttons.at(i);
        const EntityActionButton &action = _actions.at(i);
        button->setIcon(_showsIcons ? action.icon : QIcon());
        // One line, cut with an ellipsis when the share is too narrow.
        const int room = qMax(0, share - 12 - (_showsIcons ? kIconSize + 6 : 0));
        button->setText(QFontMetrics(button->font()).elidedText(action.label, Qt::ElideRight, room));
    }
}

// `context` serves twice: as the base dialog's context and as the page whose covering hides this
// dialog. The base's body column must exist once its constructor returns, because the row goes in
// before startDetail(). Without actions neither the row nor its gap is added.
EntityDetailDialog::EntityDetailDialog(const QString &entityType, const QString &title, qint64 entityId,
                                       const QString &entityName, Json data, const MaterialSwatch &color,
                                       QList<EntityActionButton> actions, QWidget *context, DetailRead readNow)
    : DetailDialogBase(entityType, entityId, entityName, std::move(data), color,
                       Texts{title + QStringLiteral("详情"), QStringLiteral("实体ID"),
                             QStringLiteral("数据导入/备份恢复会重新分配基础信息ID，因此仅显示最近一次数据导入/备份恢复后的操作历史。")},
                       context),
      _page(context), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("entityDetailDialog"));
    if (!_actions.isEmpty()) {
        _actionRow = new EntityActionRow(_actions, bodyColumn()->parentWidget());
        bodyColumn()->insertWidget(0, _actionRow);
        bodyColumn()->insertSpacing(1, 20);
        // The row stands above the record's fields: Tab reaches its buttons before the fields'
        // "显示全部字段", as they are seen.
        QList<QWidget *> chain;
        // findChildren returns direct children in the order they were created, which is the order
        // of the buttons from left to right.
        for (QPushButton *button : _actionRow->findChildren<QPushButton *>(QStringLiteral("actionButton")))
            chain << button;
        if (auto *toggle = findChild<QPushButton *>(QStringLiteral("toggleFieldsButton")))
            chain << toggle;
        setTabChain(chain);
        connect(_actionRow, &EntityActionRow::pressed, this, [this](int index) {
            // A page the action pushes above the list covers the dialog; it comes back with the list.
            if (_page)
                hideWhileCovered(_page);
            // Copied out of the list before the call, so the function stays alive even if running
            // it destroys this dialog and its actions. Nothing of the dialog is touched
            // afterwards.
            const auto onPressed = _actions.at(index).onPressed;
            if (onPressed)
                onPressed();
        });
    }
    // The read has to be stored before startDetail() looks for it. Both calls belong in this
    // constructor's body: startDetail() relies on virtual methods, and during the base constructor
    // these would not yet reach this class's overrides.
    readAfresh(std::move(readNow));
    startDetail();
}

EntityDetailDialog *EntityDetailDialog::open(const QString &entityType, const QString &title, qint64 entityId,
                                             const QString &entityName, Json data, const MaterialSwatch &color,
                                             QList<EntityActionButton> actions, QWidget *context, DetailRead readNow) {
    auto *dialog = new EntityDetailDialog(entityType, title, entityId, entityName, std::move(data), color,
                                          std::move(actions), context, std::move(readNow));
    // The dialog deletes itself once finished, so a caller must not use the returned pointer after
    // it closes.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}

QString EntityDetailDialog::getChangeSummary(const Json &changes) { return Text::entityChangeSummary(changes); }

QString EntityDetailDialog::getCascadeSummary(const Json &cascadeInfo) { return Text::cascadeSummary(cascadeInfo); }

// Only a "userId" with a value gets the button; a null one names nobody to look up. With a single
// such field, the tooltip and the lookup can ignore their key.
bool EntityDetailDialog::hasLookup(const QString &key, const Json &value) const {
    return key == QStringLiteral("userId") && !value.is_null();
}

QString EntityDetailDialog::lookupToolTip(const QString &) const { return QStringLiteral("查询创建者名称"); }

QCoro::Task<> EntityDetailDialog::lookup(QString, qint64 id) { return _lookupCreatorName(id); }

QString EntityDetailDialog::changeSummary(const Json &changes) const { return getChangeSummary(changes); }

QString EntityDetailDialog::cascadeChip(const Json &cascadeInfo) const { return getCascadeSummary(cascadeInfo); }

LogDetailOptions EntityDetailDialog::logDetailOptions(const AuditLog &log) const {
    return LogDetailOptions::namingEntity(log.entity_type);
}

// Arguments and colour are taken from the dialog before the first suspension. After it the dialog
// may be gone, so no member is used until the guard has been checked.
QCoro::Task<> EntityDetailDialog::_lookupCreatorName(qint64 userId) {
    const PageGuard self(this);
    const MaterialSwatch colour = this->colour();
    std::optional<QString> name;
    try {
        name = co_await creatorName(auditRepository(), lookupWorkspaceId(), userId);
    } catch (const std::exception &e) {
        // No workspace or a user not found read "(未找到或已删除)"; a query that failed says so.
        name = NameLookupDialog::failedLookupText(e);
    } catch (...) {
        // An exception of an unknown type carries no message to show, so it ends like a user who
        // was not found.
        name.reset();
    }
    // If the dialog was closed during the query, the answer is dropped; the result dialog needs
    // this one as its parent context.
    if (!self)
        co_return;
    NameLookupDialog::open(QStringLiteral("创建者"), userId, name, colour, this);
}
