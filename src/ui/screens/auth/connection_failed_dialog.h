#pragma once

#include "widgets/dialogs/overlay_dialog.h"

// "服务器连接失败": shown by the sign-in screen when no server address answered. A tap outside
// it closes it, as does "知道了".
//
// With no address set at all (a first start) there is nothing that failed: the dialog says that
// no server is set yet and offers "配置服务器", which accepts it, beside "稍后", which rejects it.
class ConnectionFailedDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit ConnectionFailedDialog(QWidget *context, bool noAddressSet = false);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
};
