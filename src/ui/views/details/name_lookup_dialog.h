#pragma once

#include "widgets/material_colors.h"
#include "widgets/overlay_dialog.h"

#include <optional>

class QGridLayout;

// What a name lookup found: "客户信息" with the id and the name, or "(未找到或已删除)" when
// there is none. One button "关闭"; a press outside closes it too.
class NameLookupDialog : public OverlayDialog {
    Q_OBJECT
public:
    NameLookupDialog(const QString &label, qint64 id, const std::optional<QString> &name, const MaterialSwatch &colour,
                     QWidget *context);

    // Shows a new lookup dialog over `context`; it deletes itself once closed.
    static NameLookupDialog *open(const QString &label, qint64 id, const std::optional<QString> &name,
                                  const MaterialSwatch &colour, QWidget *context);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    void _buildLookupRow(QGridLayout *rows, const QString &label, const QString &value);
};
