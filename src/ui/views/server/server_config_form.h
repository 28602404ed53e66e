#pragma once

#include "rules/server_url_rules.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

class BusyButton;
class ConnectionTestResultBox;
class QLabel;
class QWidget;
class ServerUrlField;

// The working part shared by the server-address screen and dialog: the three address fields,
// the connection test with its verdict, the save, the quick addresses and their highlight. The
// owner (screen or dialog) lays the widgets out; they are its children.
//
// The two kinds differ in what the form does by itself:
//   screen: the highlight follows every change of the address field, and every edit of the
//           HTTPS or LAN field is stored at once; verdicts are the long texts;
//   dialog: the highlight changes only through the quick buttons, the HTTPS and LAN fields are
//           stored only by the save; verdicts are the short texts.
class ServerConfigForm : public QObject {
    Q_OBJECT
public:
    enum class Kind { screen, dialog };
    using QuickConfig = ServerUrlRules::QuickConfig;

    enum class SaveOutcome { invalid, saved, failed };

    ServerConfigForm(Kind kind, QWidget *owner, std::chrono::milliseconds testTimeout);

    // A small section heading ("当前服务器地址", "修改服务器地址" ...).
    static QLabel *heading(const QString &text, QWidget *parent);

    // The heading "当前服务器地址" with a read-only box of the address in use; hidden while
    // there is none.
    QWidget *currentSection() const { return _currentSection; }
    ServerUrlField *addressField() const { return _address; }
    ServerUrlField *httpsField() const { return _https; }
    ServerUrlField *lanField() const { return _lan; }
    BusyButton *testButton() const { return _testButton; }
    BusyButton *saveButton() const { return _saveButton; }
    ConnectionTestResultBox *resultBox() const { return _result; }

    // Fills the fields from the preferences (a field with nothing stored stays empty, the
    // built-in address its hint) and highlights the quick address that the address in use
    // matches.
    void load();

    // A quick choice's address: its field's trimmed text, or the built-in address while the
    // field is empty (the one-click choice of it).
    QString quickAddress(QuickConfig which) const;
    // A quick address pressed: the address field takes `quickAddress(which)`.
    void selectQuickConfig(QuickConfig which);
    QuickConfig selectedQuickConfig() const { return _selected; }

    std::optional<QString> currentServerUrl() const { return _currentServerUrl; }
    std::optional<QString> testResult() const { return _testResult; }
    std::optional<qint64> responseTimeMs() const { return _responseTimeMs; }
    bool isTesting() const { return _testing; }
    bool isSaving() const { return _saving; }

    // Validates all three fields, showing each error under its field; an empty quick address
    // is valid (it is simply not set).
    bool validateAll();
    // The connection test of the address field (nothing when a field is invalid).
    QCoro::Task<> testConnection();
    // Stores the address, and each quick address the user changed, and makes the address the
    // server client's base address. `failure` receives the failure's text when it fails.
    SaveOutcome save(QString *failure = nullptr);

signals:
    void highlightChanged(ServerUrlRules::QuickConfig which);
    // After every change of the test or save state and of the address in use.
    void stateChanged();

private:
    QuickConfig _quickConfigFor(const QString &address) const;
    void _setSelected(QuickConfig which);
    void _refresh();

    Kind _kind;
    QWidget *_owner;
    std::chrono::milliseconds _timeout;
    QWidget *_currentSection;
    QLabel *_currentText;
    ServerUrlField *_address;
    ServerUrlField *_https;
    ServerUrlField *_lan;
    BusyButton *_testButton;
    BusyButton *_saveButton;
    ConnectionTestResultBox *_result;

    bool _testing = false;
    bool _saving = false;
    std::optional<QString> _testResult;
    bool _testSucceeded = false;
    std::optional<qint64> _responseTimeMs;
    std::optional<QString> _currentServerUrl;
    QuickConfig _selected = QuickConfig::none;
};
