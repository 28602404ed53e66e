#pragma once

#include "widgets/lists/card_buttons_delegate.h"

// Paints the rows of a BackupListModel: a group's header (its name in bold at the left, "共 n
// 个备份" small and grey at the right) and a card per backup: the relative time in bold with
// the "差异" button at the right, the full time, the size, and at the bottom right the red
// "删除" and the restore button, green while restoring is allowed and grey otherwise.
class BackupCardDelegate : public CardButtonsDelegate {
    Q_OBJECT
public:
    static inline const QString diffButton = QStringLiteral("diff");
    static inline const QString deleteButton = QStringLiteral("delete");
    static inline const QString restoreButton = QStringLiteral("restore");

    explicit BackupCardDelegate(QObject *parent = nullptr);

    // Whether the restore buttons are enabled.
    void setCanRestore(bool can) { _canRestore = can; }
    // What the restore button's tooltip says while restoring is off: the refusal by default, or
    // why the user's role could not be told.
    void setRestoreOffText(const QString &text) { _restoreOffText = text; }
    bool canRestore() const { return _canRestore; }

    QList<Button> buttons(const QModelIndex &index) const override;
    QRect buttonRect(const QRect &rowRect, const QModelIndex &index, int position) const override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void _paintHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void _paintCard(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool _canRestore = false;
    QString _restoreOffText;
    Button _diff;
    Button _delete;
};
