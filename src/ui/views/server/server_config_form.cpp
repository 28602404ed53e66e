/*
 * Builds the widgets of the address form and runs the load, validation, test and save behind them.
 * `load` fills the fields from ServerAddresses; the test and the save both pass `validateAll`
 * first and then read the address field's trimmed text. Both raise their own flag, call
 * `_refresh`, do the work, lower the flag and call `_refresh` again, so the widgets are brought in
 * line with the state in that one method. The highlighted quick address travels separately,
 * through `_setSelected` and its own signal.
 */
#include "views/server/server_config_form.h"

#include "app/page_guard.h"
#include "constants/server_defaults.h"
#include "services/server_addresses.h"
#include "services/server_health_check.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "views/server/connection_test_result_box.h"
#include "views/server/server_url_field.h"
#include "widgets/busy_button.h"
#include "widgets/fields/focus_keeper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Examples of both accepted forms.
QString addressHint() {
    return QStringLiteral("https://api.example.com 或 http://192.168.x.x:9000");
}
} // namespace

ServerConfigForm::ServerConfigForm(Kind kind, QWidget *owner, std::chrono::milliseconds testTimeout)
    : QObject(owner), _kind(kind), _owner(owner), _timeout(testTimeout) {
    setObjectName(QStringLiteral("serverConfigForm"));

    _currentSection = new QWidget(owner);
    _currentSection->setObjectName(QStringLiteral("currentServerSection"));
    auto *section = new QVBoxLayout(_currentSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    section->addWidget(heading(QStringLiteral("当前服务器地址"), _currentSection));
    auto *box = new QFrame(_currentSection);
    box->setObjectName(QStringLiteral("currentServerBox"));
    ComponentStyles::setRole(box, "currentServerBox");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *lockIcon = new QLabel(box);
    lockIcon->setPixmap(MaterialIcons::icon("lock", ComponentStyles::brand().mutedText, 18).pixmap(18, 18));
    row->addWidget(lockIcon);
    _currentText = new QLabel(box);
    _currentText->setObjectName(QStringLiteral("currentServerUrl"));
    _currentText->setTextFormat(Qt::PlainText);
    _currentText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _currentText->setWordWrap(true);
    ComponentStyles::setRole(_currentText, "currentServerText");
    row->addWidget(_currentText, 1);
    section->addWidget(box);
    // Stays hidden until `_refresh` finds an address in use.
    _currentSection->hide();

    _address = new ServerUrlField(addressHint(), owner);
    _address->setObjectName(QStringLiteral("serverUrlField"));
    _https = new ServerUrlField(ServerDefaults::httpsUrl, owner);
    _https->setObjectName(QStringLiteral("httpsUrlField"));
    _lan = new ServerUrlField(ServerDefaults::lanUrl, owner);
    _lan->setObjectName(QStringLiteral("lanUrlField"));

    _testButton = new BusyButton(QStringLiteral("测试连接"), QStringLiteral("测试中..."), owner);
    _testButton->setObjectName(QStringLiteral("testButton"));
    _saveButton = new BusyButton(QStringLiteral("保存配置"), QStringLiteral("保存中..."), owner);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    for (QPushButton *button : {static_cast<QPushButton *>(_testButton), static_cast<QPushButton *>(_saveButton)})
        ComponentStyles::setRole(button, "filledButton");
    _result = new ConnectionTestResultBox(owner);

    // The lambda drops the returned task: a QCoro task starts at once and runs on without it.
    connect(_testButton, &QPushButton::clicked, this, [this] { testConnection(); });

    if (_kind == Kind::screen) {
        connect(_address, &ServerUrlField::textChanged, this, [this](const QString &text) {
            _setSelected(_quickConfigFor(text));
        });
        // The quick addresses are kept as they are typed, without validation.
        connect(_https, &ServerUrlField::textEdited, this, [](const QString &text) {
            ServerAddresses::setHttps(text.trimmed());
        });
        connect(_lan, &ServerUrlField::textEdited, this, [](const QString &text) {
            ServerAddresses::setLan(text.trimmed());
        });
    }
}

QLabel *ServerConfigForm::heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ComponentStyles::setRole(label, "sectionHeading");
    return label;
}

void ServerConfigForm::load() {
    const QString inUse = ServerAddresses::inUse();
    // The quick fields are filled before the match below, because `_quickConfigFor` compares with
    // their present text.
    _https->setText(ServerAddresses::https());
    _lan->setText(ServerAddresses::lan());
    // Nothing saved yet: no address in use to show, only the empty field with its hint.
    _currentServerUrl = inUse.isEmpty() ? std::nullopt : std::optional<QString>(inUse);
    _address->setText(inUse);
    // A dialog has no connection that follows the address text, so the highlight is set
    // explicitly.
    _setSelected(_quickConfigFor(inUse));
    _refresh();
}

QString ServerConfigForm::quickAddress(QuickConfig which) const {
    if (which == QuickConfig::none)
        return QString();
    const QString typed = (which == QuickConfig::https ? _https : _lan)->trimmedText();
    if (!typed.isEmpty())
        return typed;
    return which == QuickConfig::https ? ServerDefaults::httpsUrl : ServerDefaults::lanUrl;
}

// Both candidates go through `quickAddress`, so an empty quick field takes part in the match with
// its built-in address.
ServerConfigForm::QuickConfig ServerConfigForm::_quickConfigFor(const QString &address) const {
    return ServerUrlRules::quickConfigFor(address, quickAddress(QuickConfig::https), quickAddress(QuickConfig::lan));
}

void ServerConfigForm::selectQuickConfig(QuickConfig which) {
    if (which == QuickConfig::none)
        return;
    // The field's own text, also when it is empty: the built-in address is only its hint.
    _address->setText((which == QuickConfig::https ? _https : _lan)->trimmedText());
    // In a screen the text change above can move the highlight by itself; setting it afterwards
    // lets the pressed choice win.
    _setSelected(which);
}

bool ServerConfigForm::validateAll() {
    // Every field shows its own error, so all three are checked. The quick addresses may stay
    // empty: the built-in ones stand in for them only as hints and one-click choices.
    const bool address = _address->validate();
    bool quick = true;
    for (ServerUrlField *field : {_https, _lan}) {
        // An empty field only loses its earlier error. Otherwise `validate()` stands left of `&&`,
        // so it runs even when the other field has failed: with a bad HTTPS and a bad LAN text,
        // both errors appear.
        if (field->trimmedText().isEmpty())
            field->showMessage(std::nullopt);
        else
            quick = field->validate() && quick;
    }
    return address && quick;
}

QCoro::Task<> ServerConfigForm::testConnection() {
    if (_testing || !validateAll())
        co_return;
    // The form is a child of the owner and can be destroyed with it during the wait. The guard
    // lives in the coroutine's frame, and no member may be touched after the wait before it has
    // been asked.
    const PageGuard owner(_owner);
    _testing = true;
    // The previous verdict goes before the wait, so it can't be taken for the result of the
    // running test.
    _testResult.reset();
    _responseTimeMs.reset();
    _refresh();
    const QString address = _address->trimmedText();
    const HealthCheckResult result = co_await ServerHealthCheck::run(address, _timeout);
    if (!owner)
        co_return;
    _testResult = _kind == Kind::screen ? result.screenVerdict() : result.dialogVerdict();
    _testSucceeded = result.isSuccess();
    _responseTimeMs = result.elapsedMs;
    _testing = false;
    _refresh();
}

// `invalid` also answers a call made while a save is running. `failure` is written only on the
// failed path.
ServerConfigForm::SaveOutcome ServerConfigForm::save(QString *failure) {
    if (_saving || !validateAll())
        return SaveOutcome::invalid;
    _saving = true;
    _refresh();
    SaveOutcome outcome = SaveOutcome::saved;
    try {
        const QString address = _address->trimmedText();
        // A quick address is written only when the user changed it: a field left as it was
        // opened (empty, with the built-in address as its hint) stores nothing.
        const auto changed = [](const ServerUrlField *field, const QString &stored) -> std::optional<QString> {
            const QString typed = field->trimmedText();
            return typed == stored ? std::nullopt : std::optional<QString>(typed);
        };
        ServerAddresses::save(address, changed(_https, ServerAddresses::https()), changed(_lan, ServerAddresses::lan()));
        // Not reached when the save throws, so a failed save leaves the earlier address on
        // display.
        _currentServerUrl = address;
    } catch (const std::exception &e) {
        outcome = SaveOutcome::failed;
        if (failure)
            *failure = QString::fromUtf8(e.what());
    }
    _saving = false;
    _refresh();
    return outcome;
}

void ServerConfigForm::_setSelected(QuickConfig which) {
    // Repeated values emit nothing. As `_selected` starts at `none`, a `load` without a match is
    // silent too, and listeners must not wait for a first signal.
    if (which == _selected)
        return;
    _selected = which;
    emit highlightChanged(which);
}

// The fields are locked while a test or save runs, so their text can't drift from the address
// being worked on. `stateChanged` comes last, when the widgets already show the new state.
void ServerConfigForm::_refresh() {
    const bool editable = !_testing && !_saving;
    for (ServerUrlField *field : {_address, _https, _lan})
        setEnabledKeepingFocus(field, editable);
    _testButton->setBusy(_testing);
    _saveButton->setBusy(_saving);
    _result->setResult(_testResult, _testSucceeded, _responseTimeMs);
    _currentSection->setVisible(_currentServerUrl.has_value());
    _currentText->setText(_currentServerUrl.value_or(QString()));
    emit stateChanged();
}
