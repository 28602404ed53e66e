#pragma once

#include "utils/made_once.h"

#include <QHash>
#include <QList>
#include <QSettings>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// An INI store whose values are read from memory and written to its file on a thread of its own.
// It holds the assistant's conversations: a whole conversation is rewritten after each question and
// answer, and QSettings rewrites the whole file for it, tens of milliseconds that must not be the
// window's.
//
// What is set or removed is read back at once. The writes keep their order and go through
// QSettings as before (a temporary file renamed over the old one, the owner's rights alone); a
// write that fails is tried again with the next one. `sync` waits until what was set before it is
// in the file and tells how that write went; the destructor waits for the last write.
//
// The file is read once, on the writer's thread; the first read or write waits for it. Any thread
// may use it.
class BackgroundIniStore {
public:
    // `open` makes the QSettings of the file; it is called on the writer's thread only, afresh for
    // each write (a QSettings object belongs to the thread that made it).
    explicit BackgroundIniStore(std::function<std::unique_ptr<QSettings>()> open);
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
    // Waits until everything set before it is written, trying again what failed; the status of
    // that write.
    QSettings::Status sync();
    // The file, once it has been read.
    QString fileName() const;

private:
    using Value = std::shared_ptr<MadeOnce<QString>>;
    struct Change {
        QString key;
        Value value; // null: removed
    };
    void _run();
    void _waitLoaded(std::unique_lock<std::mutex> &lock) const;

    std::function<std::unique_ptr<QSettings>()> _open;
    mutable std::mutex _mutex;
    mutable std::condition_variable _wake;
    QHash<QString, Value> _values;
    QList<Change> _pending; // not yet taken by the writer
    QString _fileName;
    quint64 _syncsAsked = 0;
    quint64 _syncsDone = 0;
    QSettings::Status _status = QSettings::NoError;
    bool _loaded = false;
    bool _stopping = false;
    std::thread _writer;
};
