/*
 * Shows and edits one user's model settings, which live on the server with a per-user copy on this
 * machine. Loading finds out who the user is, reads the server's settings and falls back to the
 * local copy when that read fails; the values land in member fields, and _refresh() paints them
 * onto the controls. Edits run the other way: a control's signal updates its field and starts a
 * save, without waiting, that carries just the changed values. The key differs in that it is saved
 * after a pause in typing. A save needs the user id, so the load has to get that far first.
 */
#include "screens/data_assistant/model_settings_screen.h"

#include "styling/component_styles.h"

#include "app/page_guard.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "models/api_error.h"
#include "models/user_info.h"
#include "repositories/settings_repository.h"
#include "rules/model_settings_rules.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "services/secret_store.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/text/console_line.h"
#include "widgets/busy_spinner.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoroFuture>

namespace Rules = ModelSettingsRules;

namespace {

// An ApiError's message, else the failure's own text.
QString messageOf(const std::exception &e) {
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->message;
    return QString::fromUtf8(e.what());
}

QLabel *plainLabel(const QString &text, QWidget *parent, const char *name = nullptr) {
    auto *label = new QLabel(text, parent);
    // Set explicitly because QLabel otherwise guesses the format, and text that looks like markup
    // would be rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// A list row: the title above its subtitle, `trailing` at the right end.
QWidget *listRow(const QString &title, QLabel *subtitle, QWidget *trailing, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = plainLabel(title, row);
    heading->setStyleSheet(QStringLiteral("font-size: 16px;"));
    // The caller creates the subtitle and may keep its pointer to change the text later, as
    // _refresh() does; from here on the row owns it.
    subtitle->setParent(row);
    subtitle->setStyleSheet(QStringLiteral("color: #757575; font-size: 13px;"));
    texts->addWidget(heading);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// Saves are started without waiting; their result is only for those who wait.
QCoro::Task<> dropResult(QCoro::Task<bool> save) { co_await std::move(save); }

const QString kLoadFailed = QStringLiteral("加载模型设置失败: ");

} // namespace

ModelSettingsScreen::ModelSettingsScreen(QWidget *parent) : ModelSettingsScreen(std::chrono::milliseconds(500), parent) {}

// keySaveDelay is the pause after the last keystroke before the key is saved. The model starts as
// the standard one so that the first _refresh() has a valid model to take the slider's range from.
ModelSettingsScreen::ModelSettingsScreen(std::chrono::milliseconds keySaveDelay, QWidget *parent)
    : QWidget(parent), _selectedModel(Rules::standardModel) {
    setObjectName(QStringLiteral("modelSettingsScreen"));
    _apiKeySaveTimer.setSingleShot(true);
    _apiKeySaveTimer.setInterval(keySaveDelay);
    connect(&_apiKeySaveTimer, &QTimer::timeout, this, [this] { _savePartialSettings(_apiKeyUpdate()); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(QStringLiteral("模型"), this));
    _failureBar = new LoadFailureBar(this);
    connect(_failureBar, &LoadFailureBar::retryRequested, this,
            [this] { detached(_loadModelSettings(), kLoadFailed); });
    outer->addWidget(_failureBar);

    // _refresh() picks the page by index, so the order of the two addWidget() calls matters: the
    // loading page must be 0 and the settings 1.
    _stack = new QStackedWidget(this);
    auto *loading = new QWidget(_stack);
    loading->setObjectName(QStringLiteral("loadingPage"));
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new BusySpinner(MaterialColors::green.primary(), 36, loading), 0, Qt::AlignHCenter);
    auto *loadingText = plainLabel(QStringLiteral("正在加载模型设置..."), loading, "loadingText");
    loadingText->setStyleSheet(QStringLiteral("color: #757575;"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch(1);
    _stack->addWidget(loading);

    auto *scroll = new EdgeScrollArea(_stack);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(16, 16, 16, 16);
    QWidget *card = _buildCard();
    _card = card;
    card->setParent(page);
    card->setMaximumWidth(760);
    centring->addWidget(card, 0, Qt::AlignTop);
    scroll->setWidget(page);
    _stack->addWidget(scroll);
    outer->addWidget(_stack, 1);
    outer->addWidget(new FooterWidget(this));

    // Gives the controls their texts, ranges and positions from the starting values before the
    // load begins. The constructor cannot wait for the load, which later fills in the real values
    // through the same _refresh().
    _refresh();
    detached(_loadModelSettings(), kLoadFailed);
}

ModelSettingsScreen::~ModelSettingsScreen() {
    // A key typed just before leaving is still saved; the save touches no widget.
    if (_apiKeySaveTimer.isActive()) {
        _apiKeySaveTimer.stop();
        // The null screen means a failure goes to the console and not to a snack bar on a widget
        // that is being destroyed. The id and the key text are read here, while the field still
        // exists, and handed over by value.
        detached(dropResult(_saveSettings(_userId, _apiKeyUpdate(), nullptr)),
                 QStringLiteral("⚠ 同步设置到服务器失败: "));
    }
}

// Builds the name of an entry in the local copy: user 7 and "deepseek_model" give
// "user_7_deepseek_model". The id in the name keeps accounts on the same machine apart, and
// loading and saving must both go through here to meet at the same entry.
QString ModelSettingsScreen::mirrorKey(qint64 userId, const char *suffix) {
    return QStringLiteral("user_") + QString::number(userId) + QLatin1Char('_') + QLatin1String(suffix);
}

QWidget *ModelSettingsScreen::_buildCard() {
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("settingsCard"));
    card->setStyleSheet(QStringLiteral("#settingsCard { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);

    auto *heading = plainLabel(QStringLiteral("DeepSeek 模型"), card, "heading");
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    column->addWidget(heading);
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    column->addWidget(divider);

    // The key.
    column->addWidget(listRow(QStringLiteral("API Key"), plainLabel(QStringLiteral("请输入您的DeepSeek API密钥"), card),
                              nullptr, card));
    _apiKeyField = new QLineEdit(card);
    _apiKeyField->setObjectName(QStringLiteral("apiKeyField"));
    _apiKeyField->setPlaceholderText(QStringLiteral("请输入API Key"));
    _apiKeyField->setEchoMode(QLineEdit::Password);
    _apiKeyField->setMinimumHeight(44);
    ComponentStyles::setRole(_apiKeyField, "outlinedField");
    _apiKeyField->addAction(MaterialIcons::icon("key", QColor(0x75, 0x75, 0x75), 20), QLineEdit::LeadingPosition);
    _eyeAction = _apiKeyField->addAction(MaterialIcons::icon("visibility_off", QColor(0x75, 0x75, 0x75), 20), QLineEdit::TrailingPosition);
    _eyeAction->setObjectName(QStringLiteral("toggleKeyVisibility"));
    _eyeAction->setToolTip(QStringLiteral("显示或隐藏 API Key"));
    connect(_eyeAction, &QAction::triggered, this, [this] {
        _obscureApiKey = !_obscureApiKey;
        _refresh();
    });
    // textEdited fires for the user's typing and not for setText(), so filling the field in
    // _applySettings() does not send the loaded key back to the server.
    connect(_apiKeyField, &QLineEdit::textEdited, this, [this] { _scheduleApiKeySave(); });
    connect(_apiKeyField, &QLineEdit::returnPressed, this, [this] { _flushApiKeySave(); });
    column->addWidget(_apiKeyField);

    // The model.
    _modelDropdown = new QComboBox(card);
    _modelDropdown->setObjectName(QStringLiteral("modelDropdown"));
    _modelDropdown->addItems(Rules::availableModels());
    _modelDropdown->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid #BDBDBD; border-radius: %1px; padding: 4px 10px; }")
                                      .arg(getDropdownBorderRadius()));
    // activated reports a choice made by the user, not a setCurrentIndex() from code. It also
    // fires when the current entry is picked again, which then saves the same model once more.
    connect(_modelDropdown, &QComboBox::activated, this, [this](int i) { _onModelChanged(_modelDropdown->itemText(i)); });
    _modelSubtitle = plainLabel(QString(), card, "modelSubtitle");
    column->addWidget(listRow(QStringLiteral("模型"), _modelSubtitle, _modelDropdown, card));

    // The reasoning switch, for the reasoning model only.
    _reasoningSwitch = new QCheckBox(card);
    _reasoningSwitch->setObjectName(QStringLiteral("showReasoningSwitch"));
    // toggled fires for setChecked() as well as for clicks, so code that sets the switch must
    // block its signals or it will start a save.
    connect(_reasoningSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _showReasoning = on;
        UserSettingsUpdate update;
        update.show_reasoning_content = on;
        _savePartialSettings(update);
    });
    _reasoningRow = listRow(QStringLiteral("显示推理过程"),
                            plainLabel(QStringLiteral("在回答前展示AI的思考链（Chain of Thought）"), card), _reasoningSwitch, card);
    _reasoningRow->setObjectName(QStringLiteral("showReasoningRow"));
    column->addWidget(_reasoningRow);

    // The temperature.
    _temperatureValue = plainLabel(QString(), card, "temperatureValue");
    _temperatureSubtitle = plainLabel(QString(), card, "temperatureSubtitle");
    _temperatureRow = listRow(QStringLiteral("温度 (Temperature)"), _temperatureSubtitle, _temperatureValue, card);
    _temperatureRow->setObjectName(QStringLiteral("temperatureRow"));
    column->addWidget(_temperatureRow);
    _temperatureSlider = new QSlider(Qt::Horizontal, card);
    _temperatureSlider->setObjectName(QStringLiteral("temperatureSlider"));
    // The slider counts in whole positions and Rules converts them to temperatures and back;
    // _refresh() treats position 10 as 1.0.
    _temperatureSlider->setRange(0, 20);
    _temperatureSlider->setPageStep(1);
    const auto saveTemperature = [this] {
        UserSettingsUpdate update;
        update.deepseek_temperature = _temperature;
        _savePartialSettings(update);
    };
    // The label and the field follow the handle at each step, while saving waits for the release.
    // Dragging from 10 to 15 may pass five values but sends one save, from sliderReleased. A move
    // by keyboard or wheel has no release, so it saves here.
    connect(_temperatureSlider, &QSlider::valueChanged, this, [this, saveTemperature](int position) {
        _temperature = Rules::temperatureAt(position);
        _temperatureValue->setText(Rules::temperatureText(_temperature));
        _temperatureSlider->setToolTip(Rules::temperatureText(_temperature));
        if (!_temperatureSlider->isSliderDown()) // moved from the keyboard: that is its letting go
            saveTemperature();
    });
    connect(_temperatureSlider, &QSlider::sliderReleased, this, saveTemperature);
    column->addWidget(_temperatureSlider);

    // The maximum answer length.
    _maxTokensValue = plainLabel(QString(), card, "maxTokensValue");
    _maxTokensSubtitle = plainLabel(QString(), card, "maxTokensSubtitle");
    column->addWidget(listRow(QStringLiteral("最大输出长度"), _maxTokensSubtitle, _maxTokensValue, card));
    // No range is set here because it depends on the selected model; _refresh() sets it, and again
    // after a model switch.
    _maxTokensSlider = new QSlider(Qt::Horizontal, card);
    _maxTokensSlider->setObjectName(QStringLiteral("maxTokensSlider"));
    _maxTokensSlider->setPageStep(1);
    const auto saveMaxTokens = [this] {
        UserSettingsUpdate update;
        update.deepseek_max_tokens = _maxTokens;
        _savePartialSettings(update);
    };
    // Works like the temperature slider, but the position has to be read together with the
    // selected model, since the number of steps differs with it.
    connect(_maxTokensSlider, &QSlider::valueChanged, this, [this, saveMaxTokens](int position) {
        _maxTokens = Rules::maxTokensAt(_selectedModel, position);
        _maxTokensValue->setText(Rules::maxTokensText(_maxTokens));
        _maxTokensSlider->setToolTip(Rules::maxTokensText(_maxTokens));
        if (!_maxTokensSlider->isSliderDown())
            saveMaxTokens();
    });
    connect(_maxTokensSlider, &QSlider::sliderReleased, this, saveMaxTokens);
    column->addWidget(_maxTokensSlider);

    // The explanation.
    auto *box = new QFrame(card);
    box->setObjectName(QStringLiteral("explanationBox"));
    box->setStyleSheet(QStringLiteral("#explanationBox { background: #E3F2FD; border: 1px solid #90CAF9; border-radius: 8px; }"));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    auto *boxHeading = plainLabel(QStringLiteral("参数说明:"), box);
    boxHeading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    boxColumn->addWidget(boxHeading);
    for (const QString &line : {QStringLiteral("deepseek-chat: 标准对话模型，响应速度快，适合一般数据分析。"),
                                QStringLiteral("deepseek-reasoner: 推理模型，先进行深度思考再作答，分析更准确但速度较慢。支持输出推理过程。"),
                                QStringLiteral("温度: 较低的值 (0.2) 使回答更加确定和精确，较高的值 (1.5) 使回答更有创意和多样化。推理模型不支持此参数。"),
                                QStringLiteral("最大输出长度: 控制AI回答的最大长度。推理模型此值包含推理链和最终回答。")}) {
        auto *label = plainLabel(line, box);
        label->setStyleSheet(QStringLiteral("font-size: 12px;"));
        boxColumn->addWidget(label);
    }
    column->addSpacing(8);
    column->addWidget(box);

    // A press outside the key field while it has focus completes the key.
    card->installEventFilter(this);
    // A filter sees the events of the objects it is installed on, not those of their children, so
    // the children get it too. This must stay after the last control is created, because
    // findChildren() lists just those that exist now. The key field is left out so that a click
    // inside it does not end the editing.
    for (QWidget *child : card->findChildren<QWidget *>())
        if (child != _apiKeyField)
            child->installEventFilter(this);
    return card;
}

bool ModelSettingsScreen::eventFilter(QObject *watched, QEvent *event) {
    // The filter runs before the pressed control gets the event, and the base call lets the press
    // through. One click on a slider therefore saves the key, takes the focus from the field and
    // still moves the slider.
    if (event->type() == QEvent::MouseButtonPress && watched != _apiKeyField && _apiKeyField->hasFocus()) {
        _flushApiKeySave();
        _apiKeyField->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void ModelSettingsScreen::_setLoading(bool loading) {
    _isLoading = loading;
    _refresh();
}

// Shows the state in the controls, without any control reporting a change.
void ModelSettingsScreen::_refresh() {
    // Reads the fields and changes none of them, so it can be called after any change of state and
    // as often as needed. Callers must set their fields first, since nothing here runs again later
    // by itself.
    const bool reasoner = _selectedModel == Rules::reasonerModel;
    _stack->setCurrentIndex(_isLoading ? 0 : 1);
    _failureBar->showFailureOrHide(_isLoading ? std::nullopt : _loadFailure);
    // Settings that were not read (neither from the server nor from this machine's copy) are
    // defaults, not the user's: nothing is saved over the stored ones until a read succeeds.
    _card->setEnabled(_isLoading || !_settingsUnknown);
    _apiKeyField->setEchoMode(_obscureApiKey ? QLineEdit::Password : QLineEdit::Normal);
    _eyeAction->setIcon(_obscureApiKey ? MaterialIcons::icon("visibility_off", QColor(0x75, 0x75, 0x75), 20)
                                       : MaterialIcons::icon("visibility", QColor(0x75, 0x75, 0x75), 20));
    {
        // indexOf() gives -1 for a model that is not in the list; max() turns that into 0, so the
        // box shows its first entry instead of going blank.
        const QSignalBlocker block(_modelDropdown);
        _modelDropdown->setCurrentIndex(std::max(0, int(Rules::availableModels().indexOf(_selectedModel))));
    }
    _modelSubtitle->setText(reasoner ? QStringLiteral("思考模式（先推理再回答，分析更准确）")
                                     : QStringLiteral("标准模式（快速对话，响应速度快）"));
    _reasoningRow->setVisible(reasoner);
    {
        // Without the blocker, setting a loaded value would run the toggled handler and save that
        // value straight back.
        const QSignalBlocker block(_reasoningSwitch);
        _reasoningSwitch->setChecked(_showReasoning);
    }
    _temperatureSubtitle->setText(reasoner ? QStringLiteral("推理模型不支持温度调节")
                                           : QStringLiteral("控制回答的创造性和随机性，值越高回答越多样"));
    _temperatureValue->setText(Rules::temperatureText(_temperature));
    _temperatureRow->setEnabled(!reasoner);
    {
        // For the reasoning model the slider rests at 10 and is disabled, while _temperature keeps
        // the user's value for a switch back. The blocker protects that value: an unblocked
        // setValue(10) would run the valueChanged handler, overwrite _temperature and save it.
        const QSignalBlocker block(_temperatureSlider);
        _temperatureSlider->setValue(reasoner ? 10 : Rules::temperaturePosition(_temperature));
        _temperatureSlider->setEnabled(!reasoner);
        _temperatureSlider->setToolTip(Rules::temperatureText(reasoner ? 1.0 : _temperature));
    }
    _maxTokensSubtitle->setText(reasoner ? QStringLiteral("包含推理链和最终回答（默认32K，最大64K）")
                                         : QStringLiteral("控制回答的最大长度（默认4K，最大8K）"));
    _maxTokensValue->setText(Rules::maxTokensText(_maxTokens));
    {
        // The range must come before the value, because a slider clamps its value to the current
        // range. If the handle stood at 20 and the new range ended at 10, setRange() would move it
        // to 10; the blocker keeps that passing position from being taken as a new _maxTokens and
        // saved. setValue() then places the handle from the untouched field.
        const QSignalBlocker block(_maxTokensSlider);
        _maxTokensSlider->setRange(0, Rules::maxTokensSteps(_selectedModel));
        _maxTokensSlider->setValue(Rules::maxTokensPosition(_selectedModel, _maxTokens));
        _maxTokensSlider->setToolTip(Rules::maxTokensText(_maxTokens));
    }
}

// Takes in a full set of settings, from the server or from the local copy, and ends the loading
// state. It leaves _loadFailure and _settingsUnknown alone; the load has reset both before it gets
// here.
void ModelSettingsScreen::_applySettings(double temperature, qint64 maxTokens, const QString &model, const QString &key,
                                         bool showReasoning) {
    _temperature = temperature;
    _maxTokens = maxTokens;
    // A stored model that this page does not offer is shown as the standard one. Nothing is saved
    // by this, so the stored name stays until the user changes the model.
    _selectedModel = Rules::availableModels().contains(model) ? model : Rules::standardModel;
    _apiKeyField->setText(key);
    _showReasoning = showReasoning;
    _isLoading = false;
    _refresh();
}

// Waits three times: for the user, for the protected key entry and for the server's settings. The
// page may be gone after each wait, so self is tested before a member is touched again. A retry
// enters here too, which is why the old failure and the unknown mark are cleared first.
QCoro::Task<> ModelSettingsScreen::_loadModelSettings() {
    const PageGuard self(this);
    _loadFailure.reset();
    _settingsUnknown = false;
    _setLoading(true);
    qint64 userId = 0;
    try {
        const UserInfo user = co_await AuthService::instance().getCurrentUser();
        userId = user.id;
    } catch (const std::exception &e) {
        printLine(kLoadFailed + failureTextForm(e));
        if (self) {
            // Without a user id no local entry can be named, so there is nothing to fall back to
            // and the card stays disabled until a retry. Both fields are set before _setLoading(),
            // whose _refresh() reads them.
            _loadFailure = kLoadFailed + failureMessage(e);
            _settingsUnknown = true;
            _setLoading(false);
        }
        co_return;
    }
    if (!self)
        co_return;
    // _saveSettings() returns at once without an id, so saves take effect from this point on.
    _userId = userId;
    // The key's entry is named after the user: read it from protected storage before it is used.
    co_await SecretStore::instance().load({mirrorKey(userId, "deepseek_api_key")});
    if (!self)
        co_return;
    try {
        SettingsRepository repository;
        const UserSettings s = co_await repository.getUserSettings();
        Preferences &prefs = Preferences::instance();
        // This entry marks that a local copy exists for the user, and _loadFromLocalCache() looks
        // for it before it trusts the rest. The copy is written even if the page has closed
        // meanwhile, hence the local userId here and not the member.
        prefs.setInt(mirrorKey(userId, "id"), userId);
        prefs.setDouble(mirrorKey(userId, "deepseek_temperature"), s.deepseek_temperature);
        prefs.setInt(mirrorKey(userId, "deepseek_max_tokens"), s.deepseek_max_tokens);
        prefs.setString(mirrorKey(userId, "deepseek_model"), s.deepseek_model);
        prefs.setBool(mirrorKey(userId, "show_reasoning"), s.show_reasoning_content);
        const QString key = s.deepseek_api_key.value_or(QString());
        // A missing key and an empty one count the same: the local entry is removed, so a key
        // cleared on the server does not come back from the copy on this machine.
        if (key.isEmpty())
            SecretStore::instance().remove(mirrorKey(userId, "deepseek_api_key"));
        else
            SecretStore::instance().write(mirrorKey(userId, "deepseek_api_key"), key);
        if (self)
            _applySettings(s.deepseek_temperature, s.deepseek_max_tokens, s.deepseek_model, key, s.show_reasoning_content);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("从服务器加载设置失败: ") + messageOf(e) + QStringLiteral("，使用本地缓存"));
        if (self) {
            // This machine's copy stands in, and the line above says so; without one the page
            // holds defaults only.
            _loadFailure = kLoadFailed + failureMessage(e);
            // _loadFailure is set first because the call refreshes the page on both of its paths.
            // On success the text then grows by the note about local settings, and that needs the
            // second _refresh(); on failure the page already shows the final state.
            if (_loadFromLocalCache()) {
                *_loadFailure += QStringLiteral("（显示的是本机保存的设置）");
                _refresh();
            }
        }
    }
}

bool ModelSettingsScreen::_loadFromLocalCache() {
    const Preferences &prefs = Preferences::instance();
    // The id entry has to match the current user. Without this check, a machine with no copy would
    // show the fallback values below as if the user had saved them, and the card would be open for
    // editing.
    if (!_userId || prefs.getInt(mirrorKey(*_userId, "id")) != *_userId) {
        _settingsUnknown = true;
        _setLoading(false);
        return false;
    }
    const qint64 id = *_userId;
    // The values fall back one by one: a copy that lacks just the temperature shows 1.0 and keeps
    // the rest. The length is checked against the reasoning model's limit whichever model is
    // stored, and the model name is checked in _applySettings().
    _applySettings(prefs.getDoubleWithin(mirrorKey(id, "deepseek_temperature"), 0.0, 2.0).value_or(1.0),
                   prefs.getIntWithin(mirrorKey(id, "deepseek_max_tokens"), 1, Rules::maxTokensUpper(Rules::reasonerModel)).value_or(4096),
                   prefs.getString(mirrorKey(id, "deepseek_model")).value_or(Rules::standardModel),
                   SecretStore::instance().read(mirrorKey(id, "deepseek_api_key")).value_or(QString()),
                   prefs.getBool(mirrorKey(id, "show_reasoning")).value_or(true));
    return true;
}

// Writes to the server, then to the local copy, then waits for the disk. The parameters are taken
// by value because the coroutine goes on after its caller has returned, and possibly after the
// screen is gone. The result speaks for the local copy; a server failure is reported on the
// console and, if the screen is still there, in a snack bar.
QCoro::Task<bool> ModelSettingsScreen::_saveSettings(std::optional<qint64> userId, UserSettingsUpdate update,
                                                     QPointer<QWidget> screen) {
    if (!userId)
        co_return false;
    const PageGuard shown(screen.data());
    try {
        SettingsRepository repository;
        co_await repository.updateUserSettings(update);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("⚠ 同步设置到服务器失败: ") + messageOf(e));
        // The pointer is null when the destructor started the save or when the screen was
        // destroyed during the wait; the console line above is then the whole report.
        if (screen && shown) {
            // A save whose outcome is unknown may have been stored: not "…失败".
            const auto *apiError = dynamic_cast<const ApiError *>(&e);
            showErrorSnackBar(screen, apiError ? writeFailureText(QStringLiteral("保存设置失败: "), *apiError)
                                               : QStringLiteral("保存设置失败: ") + messageOf(e));
        }
    }
    // The mirror takes the values that were sent.
    try {
        Preferences &prefs = Preferences::instance();
        const qint64 id = *userId;
        prefs.setInt(mirrorKey(id, "id"), id);
        // A field that is not set in the update leaves its entry as it was: an update with just a
        // temperature does not touch the stored model, length, switch or key.
        if (update.deepseek_temperature)
            prefs.setDouble(mirrorKey(id, "deepseek_temperature"), *update.deepseek_temperature);
        if (update.deepseek_max_tokens)
            prefs.setInt(mirrorKey(id, "deepseek_max_tokens"), *update.deepseek_max_tokens);
        if (update.deepseek_model)
            prefs.setString(mirrorKey(id, "deepseek_model"), *update.deepseek_model);
        if (update.show_reasoning_content)
            prefs.setBool(mirrorKey(id, "show_reasoning"), *update.show_reasoning_content);
        if (update.deepseek_api_key) {
            // An empty key is a request to clear it, unlike an unset one, so the entry is removed
            // instead of being stored empty.
            if (update.deepseek_api_key->isEmpty())
                SecretStore::instance().remove(mirrorKey(id, "deepseek_api_key"));
            else
                SecretStore::instance().write(mirrorKey(id, "deepseek_api_key"), *update.deepseek_api_key);
        }
    } catch (const std::exception &e) {
        printLine(QStringLiteral("⚠ 保存设置到本地缓存失败: ") + failureTextForm(e));
        co_return false;
    }
    // The server holds the settings; the mirror only stands in when it cannot be read. A mirror
    // the disk refused is said on the console, never as a failed save of the settings.
    const QString mirrorFailure = co_await Preferences::instance().written(mirrorKey(*userId, "id"));
    // An empty text means that the write reached the disk.
    if (!mirrorFailure.isEmpty()) {
        printLine(QStringLiteral("⚠ 保存设置到本地缓存失败: ") + mirrorFailure);
        co_return false;
    }
    co_return true;
}

// Returns as soon as the save is started, so several saves may be under way together; each carries
// just the fields its control changed. The user id is copied at this moment, and the screen is
// passed so that a failure can be shown on it.
void ModelSettingsScreen::_savePartialSettings(UserSettingsUpdate update) {
    detached(dropResult(_saveSettings(_userId, std::move(update), this)), QStringLiteral("⚠ 同步设置到服务器失败: "));
}

void ModelSettingsScreen::_onModelChanged(const QString &model) {
    if (model.isEmpty())
        return;
    // Must run before _selectedModel is overwritten, because the new length is worked out from the
    // old model, the new one and the current length.
    _maxTokens = Rules::maxTokensAfterSwitch(_selectedModel, model, _maxTokens);
    _selectedModel = model;
    _refresh();
    UserSettingsUpdate update;
    update.deepseek_model = _selectedModel;
    // The length goes in the same update as the model, so the server is not left with the new
    // model and a length chosen for the old one between two saves.
    update.deepseek_max_tokens = _maxTokens;
    _savePartialSettings(update);
}

UserSettingsUpdate ModelSettingsScreen::_apiKeyUpdate() const {
    UserSettingsUpdate update;
    // Spaces or line ends pasted around the key are cut off: "  abc " is sent as "abc". An emptied
    // field sends an empty key, which clears the stored one, and not an unset value, which would
    // leave it.
    update.deepseek_api_key = _apiKeyField->text().trimmed();
    return update;
}

// start() on a running timer begins the interval again. With the default 500 ms, letters typed 200
// ms apart lead to one save, 500 ms after the last of them.
void ModelSettingsScreen::_scheduleApiKeySave() { _apiKeySaveTimer.start(); }

void ModelSettingsScreen::_flushApiKeySave() {
    // Stopping the timer first keeps the pending save from sending the same key a second time,
    // here or from the destructor, which checks whether the timer is still active.
    _apiKeySaveTimer.stop();
    _savePartialSettings(_apiKeyUpdate());
}
