#pragma once

#include "styling/material_colors.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <exception>
#include <optional>

class QGridLayout;

// What a name lookup found: "客户信息" with the id and the name, or "(未找到或已删除)" when
// there is none. One button "关闭"; a press outside closes it too.
class NameLookupDialog : public OverlayDialog {
    Q_OBJECT
public:
    NameLookupDialog(const QString &label, qint64 id, const std::optional<QString> &name, const MaterialSwatch &colour,
                     QWidget *context);

    // Shows a new lookup dialog over `context`; it deletes itself once closed. `name` is the name
    // found, or what "名称" reads in its place; none reads "(未找到或已删除)".
    static NameLookupDialog *open(const QString &label, qint64 id, const std::optional<QString> &name,
                                  const MaterialSwatch &colour, QWidget *context);

    // What "名称" reads after the lookup failed with `failure`: a record gone or refused reads as
    // not found; any other failure (no connection, an unreadable file) is no answer on the
    // record, and says that the lookup failed, and why.
    static QString failedLookupText(const std::exception &failure);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    void _buildLookupRow(QGridLayout *rows, const QString &label, const QString &value);
};
