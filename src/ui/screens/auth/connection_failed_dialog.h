#pragma once

#include "widgets/overlay_dialog.h"

// "服务器连接失败": shown by the sign-in screen when no server address answered. A tap outside
// it closes it, as does "知道了".
class ConnectionFailedDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit ConnectionFailedDialog(QWidget *context);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
};
