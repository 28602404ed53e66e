#pragma once

#include "views/server/server_config_form.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>

#include <chrono>
#include <optional>

class QPushButton;

// The dialog "服务器配置" of the sign-in screen: the address form of the server-address screen
// without its explanation, closed after a successful save. A tap outside it or the close
// button closes it without a result.
class ServerConfigDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit ServerConfigDialog(QWidget *context,
                                std::chrono::milliseconds testTimeout = std::chrono::milliseconds(10000));

    ServerConfigForm *form() const { return _form; }

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    // The whole body, not the visible part of its scroll area.
    int contentHeightFor(int width) const override;

private:
    QWidget *_buildHeader();
    void _updateQuickButtons();
    void _saveServerUrl();

    ServerConfigForm *_form;
    QWidget *_header = nullptr;
    QWidget *_body = nullptr;
    QWidget *_closeButton = nullptr;
    QPushButton *_httpsButton;
    QPushButton *_lanButton;
};

// Shows the dialog over the window of `context` and waits until it closes: true after a
// successful save, none otherwise.
QCoro::Task<std::optional<bool>> showServerConfigDialog(
    QWidget *context, std::chrono::milliseconds testTimeout = std::chrono::milliseconds(10000));
