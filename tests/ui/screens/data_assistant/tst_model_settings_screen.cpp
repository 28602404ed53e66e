// The model settings screen against the fake business server: loading with the per-user
// mirror, the model switch, the sliders, the debounced key save and its flush, refused saves,
// and the key kept out of the preferences file and the console.
#include "case_guard.h"
#include "feedback/snack_bar.h"
#include "rules/model_settings_rules.h"
#include "screens/data_assistant/model_settings_screen.h"
#include "servers/signed_in_server.h"
#include "services/preferences.h"
#include "services/secret_store.h"
#include "type_text.h"
#include "widgets/lists/load_failure_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Protected storage with a platform store behind its cache: a new instance starts with an empty
// cache and finds the entries only through `load`, as after a restart.
class PlatformLikeSecretStore : public SecretStore {
public:
    // The test keeps its own handle on the shared map, so it can plant entries on the platform
    // side after the store is installed, without passing through the cache.
    explicit PlatformLikeSecretStore(std::shared_ptr<QHash<QString, QString>> platform) : _platform(std::move(platform)) {}
    // Takes the keys by value, so the coroutine owns them. Only keys the platform holds are
    // copied; an absent key leaves its cache entry as it was.
    QCoro::Task<> load(QStringList keys) override {
        for (const QString &key : keys)
            if (_platform->contains(key))
                _cache.write(key, _platform->value(key));
        co_return;
    }
    // Looks only in the cache: an entry inserted straight into the platform map stays invisible
    // until `load` has been called for its key.
    std::optional<QString> read(const QString &key) const override { return _cache.read(key); }
    // Writes through to both sides, so a value saved here survives in the shared map when this
    // instance and its cache are gone.
    void write(const QString &key, const QString &value) override {
        _cache.write(key, value);
        _platform->insert(key, value);
    }
    void remove(const QString &key) override {
        _cache.remove(key);
        _platform->remove(key);
    }

private:
    std::shared_ptr<QHash<QString, QString>> _platform;
    MemorySecretStore _cache;
};

template <typename T>
T *child(QWidget *screen, const char *name) {
    // Searches the whole widget tree by object name. Callers dereference the result unchecked, so
    // a name that matches nothing, or matches another widget type, has to be reported here.
    T *w = screen->findChild<T *>(QLatin1String(name));
    if (!w)
        failCase(QStringLiteral("no widget ") + QLatin1String(name));
    return w;
}

QString text(QWidget *screen, const char *name) { return child<QLabel>(screen, name)->text(); }

} // namespace

// Each private slot below is a test case, and the `_data` slots supply the rows for the case of
// the same name. The helpers share `_env` and `_uid`, which are renewed before every case and
// every data row, so save numbers and mirror keys don't carry over.
class TstModelSettingsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInServer> _env;
    // The signed-in user's id, set in `init`; `mirror` builds its keys from it.
    qint64 _uid = 0;

    // Reads the request log afresh on each call, which is what lets QTRY_COMPARE in `checkSaved`
    // see a save arrive while it waits.
    QList<FakeRequest> puts() { return _env->server().requestsTo("PUT", QStringLiteral("/api/settings")); }
    QString putBody(int i) { return QString::fromUtf8(puts().at(i).body); }
    ApiSeeder api() const { return _env->apiAs(QStringLiteral("alice")); }
    // Changes the stored settings as another client of the user would, through the REST API;
    // the fake's request log starts after it.
    void store(const Json &changes) {
        // Because the log is cleared afterwards, the save numbers given to `checkSaved` count from
        // the last call of this helper.
        api().put(QStringLiteral("/api/settings"), changes);
        if (_env->hasFakeServer())
            _env->server().clearRequests();
    }
    // The screen's save number `i` (from 0) sent `body`: against the fake as its request log
    // holds it, against another server as the stored settings show it once it is in.
    void checkSaved(int i, const QString &body) {
        if (onFakeServer(*_env, "the saves as sent, from the fake's request log")) {
            // Waits for exactly i + 1 saves, so the numbers must be used in order. The body is
            // then compared as text, which fixes the order of its keys too.
            QTRY_COMPARE(puts().size(), i + 1);
            QCOMPARE(putBody(i), body);
            return;
        }
        const Json sent = Json::parse(body.toStdString());
        // Without a request log the save number can't be checked. Only the keys in the body are
        // compared; other stored settings are ignored.
        const auto stored = [&] {
            const Json settings = api().get(QStringLiteral("/api/settings"));
            for (const auto &[key, value] : sent.items()) {
                // A key absent from the answer is read as null, so it can count as a cleared value
                // below.
                const Json kept = settings.value(key, Json());
                // An empty string sent matches null or "" in the store, as a cleared key may come
                // back either way. Numbers are compared as doubles, so 4096 equals 4096.0;
                // everything else must be equal as JSON.
                const bool same = value == "" ? kept.is_null() || kept == ""
                                  : value.is_number() && kept.is_number() ? kept.get<double>() == value.get<double>()
                                                                           : kept == value;
                if (!same)
                    return false;
            }
            return true;
        };
        // `stored` is evaluated again on each try, with a new GET each time, until the save shows
        // up or the wait runs out.
        QTRY_VERIFY2(stored(), qPrintable(body));
    }
    // No save was sent (checked in the fake's request log).
    void checkNothingSaved() {
        // Looks once, without waiting: it speaks for the moment of the call, not for a save still
        // pending behind the pause.
        if (onFakeServer(*_env, "no save, from the fake's request log"))
            QCOMPARE(puts().size(), 0);
    }
    // For the signed-in user only; the case with another user's mirror calls `mirrorKey` with that
    // id itself.
    QString mirror(const char *suffix) const { return ModelSettingsScreen::mirrorKey(_uid, suffix); }
    // `delay` is the pause after typing before the key is saved. The short default keeps cases
    // quick; a long one keeps a save pending while a case does something else.
    std::unique_ptr<ModelSettingsScreen> open(std::chrono::milliseconds delay = 100ms) {
        auto screen = std::make_unique<ModelSettingsScreen>(delay);
        screen->resize(480, 900);
        screen->show();
        // Waits for loading to end, not for it to succeed: the cases with a failing server also
        // get their screen from here.
        const bool loaded = QTest::qWaitFor([&] { return !screen->isLoading(); }, kPatientWaitMs);
        if (!loaded)
            failCase(QStringLiteral("the settings did not load"));
        return screen;
    }
    // Everything stored in this test's preference files.
    QString preferencesText() const {
        QString all;
        // Starts one level above the documents folder and goes through the subfolders, so
        // preference files lying beside that folder are searched as well.
        QDirIterator it(QFileInfo(_env->documentsPath()).absolutePath(), {QStringLiteral("*.ini")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Pending preference writes have to reach the disk before the file is read, or a key
            // that had leaked could be missed and the check would pass wrongly.
            Preferences::instance().sync();
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

private slots:
    void init() {
        SnackBar::setDurationScaleForTests(1.0);
        _env = std::make_unique<SignedInServer>();
        _uid = _env->userId();
    }
    void cleanup() {
        // Requests still running use the server that `_env` holds, so they have to finish before
        // it is destroyed.
        QVERIFY(waitForNoWorkInFlight());
        _env.reset();
    }

    void loadsFromTheServerAndWritesTheMirror() {
        store(Json::parse(R"({"deepseek_api_key":"sk-abc","deepseek_model":"deepseek-reasoner","deepseek_temperature":0.7,)"
                          R"("deepseek_max_tokens":40000,"show_reasoning_content":0})"));
        // Capturing starts before the screen opens, so the lines logged during loading are covered
        // by the check for the key at the end.
        LogCapture log;
        auto screen = open();
        Preferences &prefs = Preferences::instance();
        QCOMPARE(prefs.getInt(mirror("id")), std::optional<qint64>(_uid));
        QCOMPARE(prefs.getDouble(mirror("deepseek_temperature")), std::optional<double>(0.7));
        QCOMPARE(prefs.getInt(mirror("deepseek_max_tokens")), std::optional<qint64>(40000));
        QCOMPARE(prefs.getString(mirror("deepseek_model")), std::optional<QString>(QStringLiteral("deepseek-reasoner")));
        // The server's integer 0 arrives in the mirror as a bool, and under a shorter name than
        // the server's `show_reasoning_content`.
        QCOMPARE(prefs.getBool(mirror("show_reasoning")), std::optional<bool>(false));
        // The key uses the same naming as the rest of the mirror but goes to the secret store; the
        // next check makes sure the preference files don't hold it too.
        QCOMPARE(SecretStore::instance().read(mirror("deepseek_api_key")), std::optional<QString>(QStringLiteral("sk-abc")));
        QVERIFY(!preferencesText().contains(QStringLiteral("sk-abc")));

        auto *field = child<QLineEdit>(screen.get(), "apiKeyField");
        QCOMPARE(field->text(), QStringLiteral("sk-abc"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        screen->findChild<QAction *>(QStringLiteral("toggleKeyVisibility"))->trigger();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(child<QComboBox>(screen.get(), "modelDropdown")->currentText(), QStringLiteral("deepseek-reasoner"));
        QCOMPARE(text(screen.get(), "maxTokensValue"), QStringLiteral("40K"));
        QCOMPARE(text(screen.get(), "temperatureValue"), QStringLiteral("0.7"));
        QVERIFY(!child<QCheckBox>(screen.get(), "showReasoningSwitch")->isChecked());
        // Filling the widgets from loaded values must not count as an edit, or opening the screen
        // would send the settings straight back.
        checkNothingSaved();
        QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("sk-abc")));

        // An empty key on the server removes the entry.
        store(Json::parse(R"({"deepseek_api_key":null})"));
        // The new screen is built and loaded before the assignment destroys the first one, so both
        // exist for a moment.
        screen = open();
        QVERIFY(!SecretStore::instance().read(mirror("deepseek_api_key")));
        QCOMPARE(child<QLineEdit>(screen.get(), "apiKeyField")->text(), QString());
    }

    void loadsWithoutTheServer_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("own mirror") << "own";
        QTest::newRow("another user's mirror") << "other";
        QTest::newRow("user fetch failing") << "noUser";
    }
    void loadsWithoutTheServer() {
        QFETCH(QString, kind);
        FAKE_SERVER_ONLY(*_env, "scripts a failing settings read");
        auto platform = std::make_shared<QHash<QString, QString>>();
        // The sign-in token lives in the store about to be replaced. It is read first and written
        // into the new one, or the requests that follow would go out without it.
        const QString token = SecretStore::instance().read(ApiService::tokenKey()).value_or(QString());
        SecretStore::install(std::make_unique<PlatformLikeSecretStore>(platform));
        SecretStore::instance().write(ApiService::tokenKey(), token);
        Preferences &prefs = Preferences::instance();
        // For "other" the mirror is complete and consistent, but belongs to the next id. The
        // screen must not show it to the signed-in user.
        const qint64 owner = kind == QLatin1String("other") ? _uid + 1 : _uid;
        prefs.setInt(ModelSettingsScreen::mirrorKey(owner, "id"), owner);
        prefs.setDouble(ModelSettingsScreen::mirrorKey(owner, "deepseek_temperature"), 0.3);
        prefs.setInt(ModelSettingsScreen::mirrorKey(owner, "deepseek_max_tokens"), 2000);
        prefs.setString(ModelSettingsScreen::mirrorKey(owner, "deepseek_model"), QStringLiteral("deepseek-reasoner"));
        // Goes straight into the platform map, past the cache, so the key can reach the field only
        // if the screen calls `load` before reading.
        platform->insert(ModelSettingsScreen::mirrorKey(owner, "deepseek_api_key"), QStringLiteral("sk-stored"));
        _env->server().script("GET", QStringLiteral("/api/settings"), FakeReply::error(500, QStringLiteral("坏了")), -1);
        if (kind == QLatin1String("noUser"))
            _env->server().script("GET", QStringLiteral("/api/auth/me"), FakeReply::error(500, QStringLiteral("不在")), -1);
        LogCapture log;
        auto screen = open();
        auto *field = child<QLineEdit>(screen.get(), "apiKeyField");
        auto *model = child<QComboBox>(screen.get(), "modelDropdown");
        // The failure is told on the page: over this machine's copy, which may be changed, or
        // over defaults, which take no input (they are not the user's settings).
        auto *bar = screen->findChild<LoadFailureBar *>();
        QVERIFY(bar->isVisibleTo(screen.get()));
        // With "noUser" both reads are scripted to fail, and the bar gives the user fetch's
        // reason, not the settings read's. Only the own mirror adds the note that local settings
        // are shown.
        const QString why = kind == QLatin1String("own")     ? QStringLiteral("加载模型设置失败: 坏了（显示的是本机保存的设置）")
                            : kind == QLatin1String("other") ? QStringLiteral("加载模型设置失败: 坏了")
                                                             : QStringLiteral("加载模型设置失败: 不在");
        QCOMPARE(bar->textLabel()->text(), why);
        // Input is open only over the user's own mirror. Over defaults, an edit would save values
        // the user never chose.
        QCOMPARE(field->isEnabled(), kind == QLatin1String("own"));
        QCOMPARE(model->isEnabled(), kind == QLatin1String("own"));
        if (kind == QLatin1String("own")) {
            // The key came back through the store's load, as after a restart.
            QCOMPARE(field->text(), QStringLiteral("sk-stored"));
            QCOMPARE(model->currentText(), QStringLiteral("deepseek-reasoner"));
            QCOMPARE(text(screen.get(), "temperatureValue"), QStringLiteral("0.3"));
            QCOMPARE(text(screen.get(), "maxTokensValue"), QStringLiteral("2K"));
            QVERIFY(log.contains(QStringLiteral("从服务器加载设置失败: 坏了，使用本地缓存")));
        } else {
            // The defaults: no key, the standard model, temperature 1.0, and the text that 4096
            // tokens gives, 4.1K.
            QCOMPARE(field->text(), QString());
            QCOMPARE(model->currentText(), QStringLiteral("deepseek-chat"));
            QCOMPARE(text(screen.get(), "temperatureValue"), QStringLiteral("1.0"));
            QCOMPARE(text(screen.get(), "maxTokensValue"), QStringLiteral("4.1K"));
        }
        if (kind == QLatin1String("noUser")) {
            QVERIFY(log.contains(QStringLiteral("加载模型设置失败: 不在")));
            // Setting the index from code doesn't emit `activated`, which Qt keeps for a user's
            // choice, so it is emitted by hand. The model, key and token paths are then all driven
            // despite the disabled inputs.
            model->setCurrentIndex(1);
            emit model->activated(1);
            typeText(field, QStringLiteral("sk-new"));
            QTest::keyClick(field, Qt::Key_Return);
            child<QSlider>(screen.get(), "maxTokensSlider")->setValue(3);
            // Nothing was even started: without a user no save leaves the screen.
            QCOMPARE(ApiService::instance().requestsInFlight(), 0);
            checkNothingSaved();
        }
    }

    void modelSwitch_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("expected");
        // An amount above the new model's range falls back to that model's default: 40000 is over
        // the standard 8000 and becomes 4096, 70000 is over the reasoner's 64000 and becomes
        // 32000. Amounts that fit, such as 6000, are kept.
        QTest::newRow("reasoner 40000 to standard") << "deepseek-reasoner" << 40000 << "deepseek-chat" << 4096;
        QTest::newRow("reasoner 6000 to standard") << "deepseek-reasoner" << 6000 << "deepseek-chat" << 6000;
        QTest::newRow("standard 8000 to reasoner") << "deepseek-chat" << 8000 << "deepseek-reasoner" << 8000;
        QTest::newRow("standard 70000 to reasoner") << "deepseek-chat" << 70000 << "deepseek-reasoner" << 32000;
        // 9000 is over the standard model's 8000, yet stays: the fallback applies only when the
        // model really changes. Choosing the same model still sends a save.
        QTest::newRow("the same model again") << "deepseek-chat" << 9000 << "deepseek-chat" << 9000;
    }
    void modelSwitch() {
        QFETCH(QString, from);
        QFETCH(int, stored);
        QFETCH(QString, to);
        QFETCH(int, expected);
        Json stored_ = Json::object();
        stored_["deepseek_model"] = JsonUtils::toStd(from);
        stored_["deepseek_max_tokens"] = stored;
        stored_["show_reasoning_content"] = 1;
        store(stored_);
        auto screen = open();
        auto *model = child<QComboBox>(screen.get(), "modelDropdown");
        const int index = model->findText(to);
        model->setCurrentIndex(index);
        emit model->activated(index);
        // Model and token limit travel in one save, so the server never holds the new model with
        // the old model's limit in between.
        checkSaved(0, QStringLiteral("{\"deepseek_model\":\"%1\",\"deepseek_max_tokens\":%2}").arg(to).arg(expected));
        QCOMPARE(text(screen.get(), "maxTokensValue"), ModelSettingsRules::maxTokensText(expected));
        const bool reasoner = to == QLatin1String("deepseek-reasoner");
        // `isVisible` is true only when the parents are shown too, which `open` has seen to.
        QCOMPARE(child<QWidget>(screen.get(), "showReasoningRow")->isVisible(), reasoner);
        QCOMPARE(text(screen.get(), "modelSubtitle"),
                 reasoner ? QStringLiteral("思考模式（先推理再回答，分析更准确）") : QStringLiteral("标准模式（快速对话，响应速度快）"));
        QCOMPARE(text(screen.get(), "temperatureSubtitle"),
                 reasoner ? QStringLiteral("推理模型不支持温度调节") : QStringLiteral("控制回答的创造性和随机性，值越高回答越多样"));
        QCOMPARE(text(screen.get(), "maxTokensSubtitle"),
                 reasoner ? QStringLiteral("包含推理链和最终回答（默认32K，最大64K）") : QStringLiteral("控制回答的最大长度（默认4K，最大8K）"));
        // The mirror follows the server's answer, so it may lag behind the save and has to be
        // waited for.
        QTRY_COMPARE(Preferences::instance().getString(mirror("deepseek_model")), std::optional<QString>(to));
        QCOMPARE(Preferences::instance().getBool(mirror("show_reasoning")), std::optional<bool>(true)); // untouched
    }

    void sliders() {
        store(Json::parse(R"({"deepseek_temperature":3.5,"deepseek_max_tokens":9000})")); // written by another client
        auto screen = open();
        // Saves a picture of the screen into the folder the variable names; without the variable
        // nothing is written.
        if (qEnvironmentVariableIsSet("VALDRIN_GRAB"))
            screen->grab().save(qEnvironmentVariable("VALDRIN_GRAB") + QStringLiteral("/model_settings.png"));
        auto *tokens = child<QSlider>(screen.get(), "maxTokensSlider");
        auto *temperature = child<QSlider>(screen.get(), "temperatureSlider");
        // Stored values outside the sliders' ranges: shown as stored, the sliders at their ends.
        QCOMPARE(text(screen.get(), "maxTokensValue"), QStringLiteral("9K"));
        QCOMPARE(tokens->value(), tokens->maximum());
        // Positions run from 0 in steps of 500 starting at 500, so 15 stands for 500 + 15 * 500 =
        // 8000.
        QCOMPARE(tokens->maximum(), 15);
        QCOMPARE(text(screen.get(), "temperatureValue"), QStringLiteral("3.5"));
        // The temperature slider counts tenths: 20 is 2.0, the upper end, while the label keeps
        // the stored 3.5.
        QCOMPARE(temperature->value(), 20);

        QList<qint64> standard;
        for (int k = 0; k <= 15; ++k)
            standard << ModelSettingsRules::maxTokensAt(QStringLiteral("deepseek-chat"), k);
        QList<qint64> expected;
        for (int v = 500; v <= 8000; v += 500)
            expected << v;
        QCOMPARE(standard, expected);
        // The reasoning model uses the same steps over a longer range; the last position, 127,
        // gives 64000.
        for (int k = 0; k <= 127; ++k)
            QCOMPARE(ModelSettingsRules::maxTokensAt(QStringLiteral("deepseek-reasoner"), k), qint64(500 + 500 * k));

        // The slider already stands at 15 for the stored 9000, and setting 15 again would signal
        // no change. Moving to 14 first makes both steps real edits.
        tokens->setValue(14); // from the keyboard: saved at once
        checkSaved(0, QStringLiteral("{\"deepseek_max_tokens\":7500}"));
        tokens->setValue(15);
        checkSaved(1, QStringLiteral("{\"deepseek_max_tokens\":8000}"));
        // Imitates a drag: while the handle is held the label follows the value, 4 giving 0.4.
        temperature->setSliderDown(true);
        temperature->setValue(4);
        QCOMPARE(text(screen.get(), "temperatureValue"), QStringLiteral("0.4"));
        temperature->setSliderDown(false); // letting go saves
        checkSaved(2, QStringLiteral("{\"deepseek_temperature\":0.4}"));
        // The mirror is written once the answer to the PUT is in.
        QTRY_COMPARE(Preferences::instance().getDouble(mirror("deepseek_temperature")), std::optional<double>(0.4));

        // The reasoning model: the temperature slider stands disabled at 1.0, the text as stored.
        auto *model = child<QComboBox>(screen.get(), "modelDropdown");
        model->setCurrentIndex(1);
        emit model->activated(1);
        QVERIFY(!temperature->isEnabled());
        // Position 10 is 1.0. The label staying at 0.4 shows that moving the slider for this model
        // doesn't overwrite the user's stored temperature.
        QCOMPARE(temperature->value(), 10);
        QCOMPARE(text(screen.get(), "temperatureValue"), QStringLiteral("0.4"));
        QCOMPARE(tokens->maximum(), 127);

        // Thousands are rounded to one decimal, 4.096 giving 4.1K; whole thousands drop the
        // decimal, and amounts under 1000 are written out.
        QCOMPARE(ModelSettingsRules::maxTokensText(4096), QStringLiteral("4.1K"));
        QCOMPARE(ModelSettingsRules::maxTokensText(32000), QStringLiteral("32K"));
        QCOMPARE(ModelSettingsRules::maxTokensText(1500), QStringLiteral("1.5K"));
        QCOMPARE(ModelSettingsRules::maxTokensText(500), QStringLiteral("500"));
    }

    void keySaves() {
        auto screen = open();
        auto *field = child<QLineEdit>(screen.get(), "apiKeyField");
        LogCapture log;
        typeText(field, QStringLiteral("  sk-1 "));
        // Must come straight after the typing, while the 100 ms pause is still running.
        checkNothingSaved();
        checkSaved(0, QStringLiteral("{\"deepseek_api_key\":\"sk-1\"}")); // one save after the pause
        // Only the saved value is trimmed. Rewriting the field would disturb a user who is still
        // typing.
        QCOMPARE(field->text(), QStringLiteral("  sk-1 "));
        QTRY_COMPARE(SecretStore::instance().read(mirror("deepseek_api_key")), std::optional<QString>(QStringLiteral("sk-1")));

        // The completion key saves at once.
        QTest::keyClick(field, Qt::Key_Backspace);
        typeText(field, QStringLiteral("2"));
        QTest::keyClick(field, Qt::Key_Return);
        checkSaved(1, QStringLiteral("{\"deepseek_api_key\":\"sk-12\"}"));

        // Clearing the field clears the key and removes the entry.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        checkSaved(2, QStringLiteral("{\"deepseek_api_key\":\"\"}"));
        QTRY_VERIFY(!SecretStore::instance().read(mirror("deepseek_api_key")));

        // Leaving within the pause still saves.
        auto slow = open(10s);
        typeText(child<QLineEdit>(slow.get(), "apiKeyField"), QStringLiteral("sk-9"));
        slow.reset();
        checkSaved(3, QStringLiteral("{\"deepseek_api_key\":\"sk-9\"}"));
        QVERIFY(!preferencesText().contains(QStringLiteral("sk-9")));
        // Looks for the prefix that all the keys typed here share, so one check covers each of
        // them.
        QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("sk-")));
    }

    void refusedSave() {
        FAKE_SERVER_ONLY(*_env, "scripts a refused save");
        auto screen = open();
        // Scripted after the screen has loaded, and for PUT only, so loading is normal and just
        // the saves are refused.
        _env->server().script("PUT", QStringLiteral("/api/settings"), FakeReply::error(400, QStringLiteral("不允许")), -1);
        LogCapture log;
        auto *field = child<QLineEdit>(screen.get(), "apiKeyField");
        typeText(field, QStringLiteral("sk-x"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(SnackBar::current(screen.get()));
        QCOMPARE(SnackBar::current(screen.get())->message(), QStringLiteral("保存设置失败: 不允许"));
        QVERIFY(log.contains(QStringLiteral("⚠ 同步设置到服务器失败: 不允许")));
        // A refused save doesn't discard the key: it stays in the secret store and in the field,
        // so the user needn't type it again.
        QCOMPARE(SecretStore::instance().read(mirror("deepseek_api_key")), std::optional<QString>(QStringLiteral("sk-x")));
        QCOMPARE(field->text(), QStringLiteral("sk-x"));
        // The refusal itself is logged, so this makes sure that line carries the server's reason
        // without the key.
        QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("sk-x")));
    }
};

// Widgets need a QApplication, which this macro creates before running the cases. The include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstModelSettingsScreen)
#include "tst_model_settings_screen.moc"
