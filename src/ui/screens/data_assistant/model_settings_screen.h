#pragma once

#include "models/user_settings.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <optional>

class LoadFailureBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;

// The data assistant's model settings of the signed-in user: the DeepSeek API key, the model,
// the temperature, the maximum answer length and the reasoning switch. They live on the
// business server; a per-user mirror on this machine (the key in protected storage, the rest in
// the preferences) stands in when the server cannot be reached, under a line that says so; with
// neither, the page says why, offers "重试" and takes no input. Every control saves only the
// keys it changes, in the background; the key is saved 500 ms after typing pauses, at once on
// the completion key or a press outside the field, and when the screen closes.
class ModelSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModelSettingsScreen(QWidget *parent = nullptr);
    // `keySaveDelay`: the pause in typing after which the key is saved (tests shorten it).
    explicit ModelSettingsScreen(std::chrono::milliseconds keySaveDelay, QWidget *parent = nullptr);
    ~ModelSettingsScreen() override;

    // Mirror entry names of a user.
    static QString mirrorKey(qint64 userId, const char *suffix);

    bool isLoading() const { return _isLoading; }
    // Why the last read of the settings failed; none once one succeeded.
    const std::optional<QString> &loadFailure() const { return _loadFailure; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _loadModelSettings();
    // Shows this machine's copy of the user's settings; false when there is none.
    bool _loadFromLocalCache();
    void _applySettings(double temperature, qint64 maxTokens, const QString &model, const QString &key, bool showReasoning);
    // Sends the update and writes the mirror; false without a user or when the mirror fails.
    static QCoro::Task<bool> _saveSettings(std::optional<qint64> userId, UserSettingsUpdate update,
                                           QPointer<QWidget> screen);
    void _savePartialSettings(UserSettingsUpdate update);
    void _onModelChanged(const QString &model);
    void _scheduleApiKeySave();
    void _flushApiKeySave();
    UserSettingsUpdate _apiKeyUpdate() const;
    void _setLoading(bool loading);
    void _refresh();

    QWidget *_buildCard();

    double _temperature = 1.0;
    qint64 _maxTokens = 4096;
    QString _selectedModel;
    bool _obscureApiKey = true;
    bool _isLoading = true;
    std::optional<qint64> _userId;
    bool _showReasoning = true;
    std::optional<QString> _loadFailure;
    // Neither the server's settings nor this machine's copy could be read: the controls are off.
    bool _settingsUnknown = false;
    QTimer _apiKeySaveTimer;

    QStackedWidget *_stack = nullptr;
    LoadFailureBar *_failureBar = nullptr;
    QWidget *_card = nullptr;
    QLineEdit *_apiKeyField = nullptr;
    QAction *_eyeAction = nullptr;
    QComboBox *_modelDropdown = nullptr;
    QLabel *_modelSubtitle = nullptr;
    QWidget *_reasoningRow = nullptr;
    QCheckBox *_reasoningSwitch = nullptr;
    QWidget *_temperatureRow = nullptr;
    QLabel *_temperatureSubtitle = nullptr;
    QLabel *_temperatureValue = nullptr;
    QSlider *_temperatureSlider = nullptr;
    QLabel *_maxTokensSubtitle = nullptr;
    QLabel *_maxTokensValue = nullptr;
    QSlider *_maxTokensSlider = nullptr;
};
