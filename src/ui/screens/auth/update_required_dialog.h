#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <optional>

// "需要更新": the business server requires a newer client. Only "知道了" closes it.
class UpdateRequiredDialog : public OverlayDialog {
    Q_OBJECT
public:
    UpdateRequiredDialog(const QString &message, const std::optional<QString> &minVersion, QWidget *context);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
};
