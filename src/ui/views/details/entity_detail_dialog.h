#pragma once

#include "views/details/detail_dialog_base.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>

#include <functional>

class QPushButton;

// One button of an entity detail dialog's action row: what it shows and what a press does.
struct EntityActionButton {
    QIcon icon;
    QString label;
    QColor color; // of its icon, text and border
    std::function<void()> onPressed;
};

// The action row of an entity detail dialog: the buttons side by side, each an equal share of
// the width with 8 between them. Icons show when the row is wide enough for them (`iconsFit`),
// the labels alone otherwise; a label that does not fit is cut with an ellipsis.
class EntityActionRow : public QWidget {
    Q_OBJECT
public:
    EntityActionRow(const QList<EntityActionButton> &actions, QWidget *parent = nullptr);

    // Whether n buttons whose longest label has `longestLabel` code points show their icons in
    // a row `width` wide: width ≥ n × (15 × longestLabel + 50) + 8 × (n − 1).
    static bool iconsFit(int width, int count, int longestLabel);

    bool showsIcons() const { return _showsIcons; }
    QList<QPushButton *> buttons() const { return _buttons; }

signals:
    void pressed(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _layOut(int width);

    QList<EntityActionButton> _actions;
    QList<QPushButton *> _buttons;
    int _longestLabel = 0;
    bool _showsIcons = false;
};

// A master-data record in full (a product, customer, supplier or employee), opened by its list
// when a card is tapped: the header "客户详情" with the name, the actions the list gives (its
// statement, dealings, records), the record's fields with the system fields on request and a
// lookup of the creator's name, and the record's operation history from the audit log.
//
// It only reads. An action's press does not close it: a page the action pushes above the list
// covers it, and it shows again, unchanged, when the list is on top once more.
class EntityDetailDialog : public DetailDialogBase {
    Q_OBJECT
public:
    // `entityType` is the audit-log entity type ("customer"), `title` the kind ("客户"), `data`
    // the record's toJson map in its key order, as the list holds it; `readNow` reads it as
    // stored now (DetailDialogBase::readAfresh), none to show the list's copy alone.
    EntityDetailDialog(const QString &entityType, const QString &title, qint64 entityId, const QString &entityName,
                       Json data, const MaterialSwatch &color, QList<EntityActionButton> actions, QWidget *context,
                       DetailRead readNow = {});

    // Shows a new dialog over `context` (the list screen); it deletes itself once closed.
    static EntityDetailDialog *open(const QString &entityType, const QString &title, qint64 entityId,
                                    const QString &entityName, Json data, const MaterialSwatch &color,
                                    QList<EntityActionButton> actions, QWidget *context, DetailRead readNow = {});

    // The row of actions; none when there are no actions.
    EntityActionRow *actionRow() const { return _actionRow; }

    // "修改了: 名称、备注、库存 等4个字段".
    static QString getChangeSummary(const Json &changes);
    // The chip of a cascade map: "级联: 产品名称同步", "级联操作" …
    static QString getCascadeSummary(const Json &cascadeInfo);

protected:
    bool hasLookup(const QString &key, const Json &value) const override;
    QString lookupToolTip(const QString &key) const override;
    QCoro::Task<> lookup(QString key, qint64 id) override;
    QString changeSummary(const Json &changes) const override;
    QString cascadeChip(const Json &cascadeInfo) const override;
    LogDetailOptions logDetailOptions(const AuditLog &log) const override;

private:
    QCoro::Task<> _lookupCreatorName(qint64 userId);

    QPointer<QWidget> _page;
    QList<EntityActionButton> _actions;
    EntityActionRow *_actionRow = nullptr;
};
