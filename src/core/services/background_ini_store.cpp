/*
 * Answers reads from a table in memory while a single thread does the loading and writing of the
 * settings file. Reads and changes wait until the first load is complete; after that a change only
 * joins `_pending`, and the thread writes in rounds. `_mutex` guards the shared state. `_wake`
 * announces loading, new work and finished rounds alike, so each waiter tests its own condition.
 */
#include "services/background_ini_store.h"

#include "utils/console_line.h"
#include "utils/owner_only_files.h"

#include <QFileInfo>

namespace {
// Wraps a value that is already known. Even an empty string gets a non-null pointer, because a
// null one in a `Change` means removal.
std::shared_ptr<MadeOnce<QString>> madeAlready(const QString &value) {
    return std::make_shared<MadeOnce<QString>>([value] { return value; });
}
} // namespace

BackgroundIniStore::BackgroundIniStore(std::function<std::unique_ptr<QSettings>()> open) : _open(std::move(open)) {
    _writer = std::thread([this] { _run(); });
}

BackgroundIniStore::~BackgroundIniStore() {
    {
        const std::lock_guard lock(_mutex);
        // Set under the lock, or the writer could miss it between testing its condition and
        // falling asleep, and `join()` would wait for ever.
        _stopping = true;
    }
    _wake.notify_all();
    _writer.join();
}

void BackgroundIniStore::_waitLoaded(std::unique_lock<std::mutex> &lock) const {
    _wake.wait(lock, [this] { return _loaded; });
}

bool BackgroundIniStore::contains(const QString &key) const {
    std::unique_lock lock(_mutex);
    _waitLoaded(lock);
    return _values.contains(key);
}

std::optional<QString> BackgroundIniStore::value(const QString &key) const {
    Value found;
    {
        std::unique_lock lock(_mutex);
        _waitLoaded(lock);
        found = _values.value(key);
    }
    if (!found)
        return std::nullopt;
    // Called outside the lock, so that making a long value does not hold up the other threads; the
    // copied pointer keeps it alive if the key is replaced meanwhile.
    return found->get(); // made here when the writer has not made it yet
}

void BackgroundIniStore::setValue(const QString &key, const QString &value) { setValueMadeBy(key, madeAlready(value)); }

void BackgroundIniStore::setValueMadeBy(const QString &key, Value value) {
    {
        std::unique_lock lock(_mutex);
        _waitLoaded(lock);
        _values.insert(key, value);
        // A conversation rewritten while the disk refuses every write would pile up otherwise:
        // the newest value of a key is all that is written.
        _pending.removeIf([&](const Change &c) { return c.key == key && c.value; });
        // Appended at the end to stay behind an earlier removal: set a=1, remove a, set a=2 leaves
        // the removal followed by a=2.
        _pending.append({key, value});
    }
    _wake.notify_all();
}

void BackgroundIniStore::remove(const QString &key) {
    {
        std::unique_lock lock(_mutex);
        _waitLoaded(lock);
        // The slash limits this to the key's own group: removing "chat" also drops "chat/1" but
        // not "chats".
        const QString under = key + QLatin1Char('/');
        _values.removeIf([&](const auto &it) { return it.key() == key || it.key().startsWith(under); });
        _pending.append({key, nullptr});
    }
    _wake.notify_all();
}

QSettings::Status BackgroundIniStore::sync() {
    std::unique_lock lock(_mutex);
    // Each caller gets a number and waits until a round that began after its request has finished.
    const quint64 mine = ++_syncsAsked;
    _wake.notify_all();
    _wake.wait(lock, [&] { return _syncsDone >= mine; });
    return _status;
}

QString BackgroundIniStore::fileName() const {
    std::unique_lock lock(_mutex);
    _waitLoaded(lock);
    return _fileName;
}

void BackgroundIniStore::_run() {
    QHash<QString, Value> loaded;
    QString file;
    {
        const std::unique_ptr<QSettings> settings = _open();
        file = settings->fileName();
        OwnerOnlyFiles::prepareFolder(QFileInfo(file).path());
        OwnerOnlyFiles::restrictExisting(file);
        for (const QString &key : settings->allKeys())
            loaded.insert(key, madeAlready(settings->value(key).toString()));
    }
    std::unique_lock lock(_mutex);
    _values = std::move(loaded);
    _fileName = file;
    _loaded = true;
    _wake.notify_all();

    // What was taken but could not be written: written again, before anything newer, next time.
    QList<Change> unsaved;
    for (;;) {
        _wake.wait(lock, [this] { return !_pending.isEmpty() || _syncsDone < _syncsAsked || _stopping; });
        // When stopping with something still unsaved, this does not leave yet: one last round is
        // tried first.
        if (_stopping && _pending.isEmpty() && unsaved.isEmpty() && _syncsDone >= _syncsAsked)
            break;
        // Read under the same lock as `_pending`. If this is 3 and a fourth `sync()` arrives
        // during the writing, `_syncsDone` becomes 3 and the next pass serves the fourth.
        const quint64 round = _syncsAsked;
        for (Change &c : _pending) {
            if (c.value)
                unsaved.removeIf([&](const Change &u) { return u.key == c.key && u.value; });
            unsaved.append(std::move(c));
        }
        _pending.clear();
        // Nobody has to wait for the disk: `unsaved` belongs to this thread alone, and new changes
        // gather in `_pending`.
        lock.unlock();

        QSettings::Status status = QSettings::NoError;
        {
            const std::unique_ptr<QSettings> settings = _open();
            for (const Change &c : std::as_const(unsaved)) {
                if (c.value)
                    settings->setValue(c.key, c.value->get());
                else
                    settings->remove(c.key);
            }
            settings->sync();
            status = settings->status();
        }
        OwnerOnlyFiles::restrictExisting(file);
        // After a failure the list is kept, but no timer retries it: the next change, `sync()` or
        // stop does.
        if (status == QSettings::NoError)
            unsaved.clear();

        lock.lock();
        _status = status;
        _syncsDone = round;
        _wake.notify_all();
        // Ends even when the last write failed, so a disk that refuses everything cannot keep the
        // destructor waiting.
        if (_stopping && _pending.isEmpty()) {
            if (!unsaved.isEmpty())
                printLine(QStringLiteral("设置无法写入: ") + file);
            break;
        }
    }
}
