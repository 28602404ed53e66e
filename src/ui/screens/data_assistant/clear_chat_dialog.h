#pragma once

#include "widgets/dialogs/overlay_dialog.h"

// Asks before the data assistant's conversation is cleared: title "确认清空", the warning
// centred, "确认" in red at the left end (accepts) and "取消" at the right end (rejects). A press
// outside rejects.
class ClearChatDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit ClearChatDialog(QWidget *context);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
};
