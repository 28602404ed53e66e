#pragma once

#include "utils/made_once.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// An INI file of settings whose values are read from memory and written to the file on a thread
// of its own. It holds the settings and the assistant's conversations: a whole conversation is
// rewritten after each question and answer, tens of milliseconds that must not be the window's.
//
// What is set or removed is read back at once. Each write puts the whole of what is held in the
// file through the program's atomic writer (`FileWrite::saveAtomically`): the file is the old one
// or the new one, whole, its owner's alone. A write that fails leaves the old file and is tried
// again with the next change or the next `written`; a failed write is never retried on its own.
//
// `written` tells when everything set before it is in the file, or why it is not. `close` (and
// the destructor) makes the last write, once, and ends the thread: whoever ends the program calls
// it while the application is whole, and nothing is written after it.
//
// The file is read once, on the writer's thread; the first read or write waits for it. A
// temporary file that a killed write left beside it is removed when the store is made. Any thread
// may use it.
class BackgroundIniStore {
public:
    explicit BackgroundIniStore(QString path);
    ~BackgroundIniStore();
    BackgroundIniStore(const BackgroundIniStore &) = delete;
    BackgroundIniStore &operator=(const BackgroundIniStore &) = delete;

    bool contains(const QString &key) const;
    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    // A value costly to make: made on the writer's thread, or by the first read that comes
    // before it (see `MadeOnce`).
    void setValueMadeBy(const QString &key, std::shared_ptr<MadeOnce<QString>> value);
    // The key and any key under it ("key/..."), as QSettings removes them.
    void remove(const QString &key);
    // Ends once everything set before it is in the file (the empty text) or a write of it failed
    // (why, in the user's words). A write that failed earlier is tried again for it.
    QFuture<QString> written();
    // As `written`, waited for here: none, or why the file does not hold what was set.
    std::optional<QString> sync();
    // Writes what is not yet in the file, once, and ends the writer; a failure is printed. The
    // values stay readable; what is set afterwards stays in memory and `written` says it is not
    // saved.
    void close();
    QString fileName() const { return _path; }

private:
    using Value = std::shared_ptr<MadeOnce<QString>>;
    void _run();
    void _waitLoaded(std::unique_lock<std::mutex> &lock) const;
    void _changed(std::unique_lock<std::mutex> &lock);

    const QString _path;
    mutable std::mutex _mutex;
    mutable std::condition_variable _wake;
    QHash<QString, Value> _values;
    quint64 _changes = 0; // how many changes were made
    quint64 _attempted = 0; // the changes the last write took
    quint64 _saved = 0; // the changes the file holds
    std::optional<QString> _lastFailure;
    std::vector<QPromise<QString>> _waiting; // `written` calls that the next write answers
    bool _loaded = false;
    bool _stopping = false;
    bool _stopped = false;
    std::thread _writer;
};
