/*
 * Keeps settings in a map in memory and lets one thread, _run, load them from the INI file and
 * write them back. Readers and setters touch only the map, under _mutex, once _loaded is set. Each
 * change raises _changes; comparing it with _attempted and _saved tells the writer whether there
 * is something new to write or a failed write to repeat. written leaves a promise in _waiting for
 * the writer to answer, and close lets the writer finish before joining it. All waits share the
 * condition _wake.
 */
#include "files/background_ini_store.h"

#include "files/file_write.h"
#include "files/ini_file.h"
#include "files/owner_only_files.h"
#include "utils/text/console_line.h"

#include <QFileInfo>
#include <QMap>

#include <stdexcept>

namespace {

// Wraps a text that is already known, so the map holds one kind of value whether or not it still
// has to be made.
std::shared_ptr<MadeOnce<QString>> madeAlready(const QString &value) {
    return std::make_shared<MadeOnce<QString>>([value] { return value; });
}

// A future that is finished from the start, for answers that need no write.
QFuture<QString> answered(const QString &text) {
    QPromise<QString> promise;
    promise.start();
    promise.addResult(text);
    promise.finish();
    return promise.future();
}

const QString kNotWrittenAtExit = QStringLiteral("程序正在退出，设置未能写入");

} // namespace

BackgroundIniStore::BackgroundIniStore(QString path) : _path(std::move(path)) {
    // An earlier version may have left the file open to others: restricted before anything reads
    // it (a save of ours makes a new file the owner's anyway). What a killed save left goes too.
    OwnerOnlyFiles::prepareFolder(QFileInfo(_path).absolutePath());
    OwnerOnlyFiles::restrictExisting(_path);
    // Must come before the writer starts: it removes any temporary file of this path, and later on
    // that could be one that a save is still filling.
    FileWrite::removeLeftTemporaries(_path);
    _writer = std::thread([this] { _run(); });
}

BackgroundIniStore::~BackgroundIniStore() { close(); }

// The flag is set under the mutex so that the writer cannot miss it between testing its condition
// and going to sleep. After the first call the thread is no longer joinable, so the destructor's
// call passes over the join.
void BackgroundIniStore::close() {
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_writer.joinable())
        _writer.join();
}

void BackgroundIniStore::_waitLoaded(std::unique_lock<std::mutex> &lock) const {
    _wake.wait(lock, [this] { return _loaded; });
}

// Called with the lock held and returns with it released. The count rises under the same lock as
// the edit of the map, so a snapshot and its count always belong together.
void BackgroundIniStore::_changed(std::unique_lock<std::mutex> &lock) {
    ++_changes;
    lock.unlock();
    _wake.notify_all();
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
    // Outside the lock, so that a value slow to make does not hold up other threads; the shared
    // pointer keeps it alive even if the key is removed meanwhile.
    return found->get(); // made here when the writer has not made it yet
}

void BackgroundIniStore::setValue(const QString &key, const QString &value) { setValueMadeBy(key, madeAlready(value)); }

void BackgroundIniStore::setValueMadeBy(const QString &key, Value value) {
    std::unique_lock lock(_mutex);
    // _run replaces the whole map when it has loaded the file, so a value put in earlier would be
    // lost.
    _waitLoaded(lock);
    _values.insert(key, std::move(value));
    _changed(lock);
}

void BackgroundIniStore::remove(const QString &key) {
    std::unique_lock lock(_mutex);
    _waitLoaded(lock);
    // The slash keeps neighbours apart: removing "a" takes "a" and "a/b" but leaves "ab". The call
    // counts as a change even when no key matched.
    const QString under = key + QLatin1Char('/');
    _values.removeIf([&](const auto &it) { return it.key() == key || it.key().startsWith(under); });
    _changed(lock);
}

QFuture<QString> BackgroundIniStore::written() {
    std::unique_lock lock(_mutex);
    if (_changes == _saved)
        return answered(QString());
    // The writer has ended and would never answer a promise, so the outcome of its last write is
    // given at once.
    if (_stopped)
        return answered(_lastFailure.value_or(kNotWrittenAtExit));
    QPromise<QString> promise;
    promise.start();
    QFuture<QString> future = promise.future();
    _waiting.push_back(std::move(promise));
    lock.unlock();
    _wake.notify_all();
    return future;
}

// Blocks until the writer answers, so it must not be called on the writer's own thread, for
// instance while a value is being made there.
std::optional<QString> BackgroundIniStore::sync() {
    QFuture<QString> outcome = written();
    outcome.waitForFinished();
    const QString failure = outcome.result();
    if (failure.isEmpty())
        return std::nullopt;
    return failure;
}

void BackgroundIniStore::_run() {
    QHash<QString, Value> loaded;
    const QMap<QString, QString> stored = IniFile::read(_path);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        loaded.insert(it.key(), madeAlready(it.value()));

    // From here the lock is held except while waiting and while a file is being written.
    std::unique_lock lock(_mutex);
    _values = std::move(loaded);
    _loaded = true;
    _wake.notify_all();

    const auto answer = [](std::vector<QPromise<QString>> &promises, const QString &text) {
        for (QPromise<QString> &p : promises) {
            p.addResult(text);
            p.finish();
        }
        promises.clear();
    };
    for (;;) {
        // A change not yet tried is written; a write that failed is tried again only for someone
        // who asks (`written`), never on its own: a full disk would be written to in a loop.
        _wake.wait(lock, [this] { return _stopping || _changes > _attempted || !_waiting.empty(); });
        const bool untried = _changes > _attempted;
        // During shutdown a failed write is not repeated, so threads that keep asking cannot hold
        // up close.
        const bool askedAgain = !_stopping && !_waiting.empty() && _changes > _saved;
        if (!untried && !askedAgain) {
            answer(_waiting, _changes == _saved ? QString() : _lastFailure.value_or(kNotWrittenAtExit));
            // The lock stays held from this answer until _stopped is set, so a call to written is
            // either answered here or sees _stopped.
            if (_stopping)
                break;
            continue;
        }
        // The count that this snapshot covers. If it is 7 and another change comes during the
        // write, _changes is 8 and _attempted 7, so the next pass writes again.
        const quint64 taking = _changes;
        _attempted = taking;
        // These callers asked before the snapshot, so this write settles them; those who ask
        // during it gather in _waiting for the next pass.
        std::vector<QPromise<QString>> answering = std::move(_waiting);
        _waiting.clear();
        QMap<QString, Value> snapshot; // in key order: the same values make the same file
        for (auto it = _values.cbegin(); it != _values.cend(); ++it)
            snapshot.insert(it.key(), it.value());
        lock.unlock();

        std::optional<QString> failure;
        try {
            QMap<QString, QString> values;
            for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
                values.insert(it.key(), it.value()->get());
            FileWrite::saveAtomically(_path, IniFile::text(values), QStringLiteral("设置无法写入"));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }

        lock.lock();
        if (failure) {
            _lastFailure = failure;
        } else {
            // Only a success moves _saved; after a failure it stays behind _attempted, which is
            // how a later request knows to try again.
            _saved = std::max(_saved, taking);
            _lastFailure.reset();
        }
        answer(answering, failure.value_or(QString()));
    }
    // Nothing is written after this: the program is ending.
    _stopped = true;
    answer(_waiting, _lastFailure.value_or(kNotWrittenAtExit));
    if (_changes > _saved)
        printLine(QStringLiteral("设置无法写入: ") + _lastFailure.value_or(_path));
}
