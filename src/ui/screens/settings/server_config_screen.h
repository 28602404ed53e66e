#pragma once

#include "views/server/server_config_form.h"

#include <QWidget>

#include <chrono>

class QLabel;
class QPushButton;

// The page "服务器": the address in use, the connection test, the save, and the HTTPS and LAN
// addresses with their quick chips. Route "/server_config".
class ServerConfigScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServerConfigScreen(QWidget *parent = nullptr);
    // `testTimeout`: how long the connection test waits for an answer.
    explicit ServerConfigScreen(std::chrono::milliseconds testTimeout, QWidget *parent = nullptr);

    ServerConfigForm *form() const { return _form; }

private:
    QWidget *_buildInfoCard();
    QWidget *_buildQuickRow(QPushButton *chip, QWidget *field);
    void _updateChips();
    void _updateInfoCard();
    void _saveServerUrl();

    ServerConfigForm *_form;
    QLabel *_httpsInfoLine = nullptr;
    QPushButton *_httpsChip;
    QPushButton *_lanChip;
};
