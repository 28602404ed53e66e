#pragma once

#include "feedback/screen_action.h"
#include "models/api_error.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <optional>

class ConnectionFailedDialog;
class BusySpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The screen of route "/": sign-in and registration at the business server, whether a server
// address answers, and the server-address dialog. A user signed in automatically at start-up
// is taken over and led on to "/home" without a form to fill in.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { signIn, registration };

    // Time limits; the defaults are the system's, tests shorten them.
    struct Timings {
        std::chrono::milliseconds probeTimeout{3000}; // per address of the reachability probe
        std::chrono::milliseconds guideDelay{1000};   // failed probe -> connection-failed dialog
        std::chrono::milliseconds serverTestTimeout{10000}; // the dialog's connection test
    };

    explicit LoginScreen(QWidget *parent = nullptr);
    explicit LoginScreen(Timings timings, QWidget *parent = nullptr);
    // Closes its connection-failed dialog: it belongs to this screen, not to the next page.
    ~LoginScreen() override;

    Mode mode() const { return _mode; }
    bool isBusy() const { return _busy; }
    bool isConnected() const { return _connected; }
    bool isChecking() const { return _checking; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildCard();
    QLineEdit *_addField(QWidget *card, const QString &label, const QString &name, const QIcon &icon);

    QCoro::Task<> _loadServerUrl();
    QCoro::Task<> _checkServerConnection();
    void _showFirstTimeGuideIfNeeded();
    QCoro::Task<> _showConnectionFailedDialog();
    QCoro::Task<> _checkLoginStatus();
    void _loadLastUsername();
    // The password field when the name is filled in, else the name field. At `opening` always;
    // later only while the user has not moved the focus or typed a name.
    void _focusForm(bool opening);
    void _checkAndSelectWorkspace();
    QCoro::Task<> _login();
    QCoro::Task<> _register();
    void _toggleMode();
    QCoro::Task<> _openServerConfig();
    QCoro::Task<> _showUpdateRequiredDialog(QString message, std::optional<QString> minVersion);
    QCoro::Task<> _startHeartbeat();
    // The status line after a sign-in or registration failed: red when it could not reach the
    // server, green when the server answered.
    void _followRequestOutcome(const ApiError &error);
    void _showLoginFailure(const ApiError &error);
    // After a sign-in or registration: remembers the name, starts the heartbeat, goes on.
    QCoro::Task<> _enterAs(QString username, QString successText);
    // The busy flag and failure text of a sign-in or registration.
    ScreenActionOptions _actionOptions(const QString &failureText);

    void _setBusy(bool busy);
    void _refreshMode();
    void _refreshStatus();
    void _refreshActionStyle();

    Timings _timings;
    Mode _mode = Mode::signIn;
    bool _busy = false;
    bool _connected = false;
    bool _checking = false;
    bool _hidePassword = true;
    bool _hideConfirm = true;
    int _probeGeneration = 0;

    QPushButton *_signInTab = nullptr;
    QPushButton *_registerTab = nullptr;
    QLineEdit *_username = nullptr;
    QLineEdit *_password = nullptr;
    QLineEdit *_confirm = nullptr;
    QToolButton *_passwordToggle = nullptr;
    QToolButton *_confirmToggle = nullptr;
    QWidget *_confirmRow = nullptr;
    QStackedWidget *_action = nullptr;
    QPushButton *_actionButton = nullptr;
    BusySpinner *_spinner = nullptr;
    QLabel *_statusDot = nullptr;
    QLabel *_statusText = nullptr;
    QToolButton *_statusHelp = nullptr;
    QWidget *_footer = nullptr;
    QToolButton *_serverButton = nullptr;
    QPointer<ConnectionFailedDialog> _connectionDialog;
};
