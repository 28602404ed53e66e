/*
 * Gives a backup test control over what the service takes from outside: its folder, the time, its
 * timers and the moment a line is logged. The folder is moved by changing the application name, so
 * a BackupFolder has to exist before the paths are looked up. ManualClock and TimerWatch share
 * their state with the functions that freshBackupService hands to the service, so a test can move
 * time or fire a timer afterwards. OnConsoleLine works through globals, so only one may live at a
 * time.
 */
#include "backup_test_support.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest>

BackupFolder::BackupFolder() : _previousName(QCoreApplication::applicationName()) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(_previousName + QStringLiteral("-") +
                                         QUuid::createUuid().toString(QUuid::Id128).left(12));
    // Read after the name has changed, because Qt builds this location from it, and stored so that
    // the destructor deletes this same folder.
    _supportPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

BackupFolder::~BackupFolder() {
    // Read-only folders of a case are made writable again, or their files would stay.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(_supportPath).removeRecursively();
    QCoreApplication::setApplicationName(_previousName);
}

QString BackupFolder::path() const { return _supportPath + QStringLiteral("/AutoBackups"); }

QString BackupFolder::write(const QString &name, const QByteArray &bytes, const QDateTime &modified) {
    QDir().mkpath(path());
    const QString file = filePath(name);
    QFile f(file);
    // A short write counts as a failure. The flush empties Qt's buffer here, leaving close()
    // nothing to write after the time is set.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        failCase(QStringLiteral("cannot write ") + file);
    // After the last write: a write would set the time again.
    f.setFileTime(modified, QFileDevice::FileModificationTime);
    f.close();
    return file;
}

QString BackupFolder::writeJson(const QString &name, const Json &root, const QDateTime &modified) {
    return write(name, JsonUtils::dumpUtf8(root), modified);
}

QStringList BackupFolder::names() const {
    // Hidden entries are included so that leftover dot files show up too; a folder that does not
    // exist gives an empty list.
    QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

Json dataFile(const char *headerKey, Json header, Json data) {
    Json root = Json::object();
    root[headerKey] = std::move(header);
    root["data"] = std::move(data);
    return root;
}

ManualClock::ManualClock(const QDateTime &start)
    : _now(std::make_shared<std::chrono::system_clock::time_point>()) {
    set(start);
}

void ManualClock::set(const QDateTime &when) {
    *_now = std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

Clock ManualClock::clock() const {
    // Captures the shared pointer, not the object, so a running service sees later moves and the
    // function stays valid after the ManualClock is gone.
    return [now = _now] { return *now; };
}

AutoBackupService::TimerFactory TimerWatch::factory() {
    // The list holds the timers through QPointer and does not own them: one that the service
    // deletes turns null there and active() skips it.
    return [made = _made] {
        auto *timer = new QTimer();
        made->append(timer);
        return timer;
    };
}

QList<QTimer *> TimerWatch::active() const {
    QList<QTimer *> running;
    for (const QPointer<QTimer> &t : *_made)
        if (t && t->isActive())
            running.append(t.data());
    return running;
}

QTimer *TimerWatch::only() const {
    const QList<QTimer *> running = active();
    if (running.size() != 1)
        failCase(QStringLiteral("expected one running backup timer, found %1").arg(running.size()));
    return running.first();
}

// The timer fires on the next turn of the event loop, not inside this call, so the test has to let
// events run.
void TimerWatch::fire() const { only()->start(0); }

AutoBackupService &freshBackupService(const ManualClock &clock, TimerWatch &timers) {
    AutoBackupService::Seams seams;
    seams.clock = clock.clock();
    seams.makeTimer = timers.factory();
    // The reset has to come before instance(), so that the service returned is the one with these
    // seams.
    AutoBackupService::resetForTests(std::move(seams));
    return AutoBackupService::instance();
}

void awaitBackupIdle() { await(AutoBackupService::instance().idleForTests()); }

namespace {
// A Qt message handler is a plain function pointer that can capture nothing, so its trigger and
// action live here.
QString gTrigger;
std::function<void()> gAction;
QtMessageHandler gPreviousHandler = nullptr;

// The action runs on the thread that logs, before the line is passed on to the earlier handler.
void actOnLine(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (gAction && message.contains(gTrigger))
        gAction();
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}
} // namespace

OnConsoleLine::OnConsoleLine(QString trigger, std::function<void()> action) {
    gTrigger = std::move(trigger);
    gAction = std::move(action);
    // Installed last, since a line may arrive at once and must find trigger and action set.
    gPreviousHandler = qInstallMessageHandler(&actOnLine);
}

OnConsoleLine::~OnConsoleLine() {
    // The earlier handler goes back first, so new lines no longer come here while the action and
    // what it captured are released.
    qInstallMessageHandler(gPreviousHandler);
    gAction = nullptr;
}
