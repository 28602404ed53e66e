#pragma once

// The chat benchmarks' stream server and what they report beside each case.
//
// The server runs in a process of its own (tests/fake_server's `chat_flood_server`, see
// chat_flood.h), writing as fast as loopback takes it: a server on a thread of the benchmark's own
// process shares its heap, its allocator's locks and its share of the machine with the reader,
// and so slows down exactly when the reader does; it never outran the client, and the faults of
// a server that does never showed.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

// One `chat_flood_server <shape>` for the life of this object.
class FloodServerProcess {
public:
    explicit FloodServerProcess(const QString &shape) {
        _process.setProgram(QStringLiteral(VALDRIN_CHAT_FLOOD_SERVER));
        _process.setArguments({shape});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        if (!_process.waitForStarted(10000) || !_process.waitForReadyRead(10000))
            qFatal("chat_flood_server did not start");
        _port = _process.readLine().trimmed().toInt();
        if (_port <= 0)
            qFatal("chat_flood_server named no port");
    }
    ~FloodServerProcess() {
        _process.kill();
        _process.waitForFinished(10000);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

private:
    QProcess _process;
    int _port = 0;
};

#ifdef VALDRIN_FAKE_SERVER_PROGRAM
// The fake business server as a program of its own, for the screen cases: in the benchmark's
// process it would parse every conversation saved to it (megabytes after an endless answer) on
// the window's thread, and that stall would be the benchmark's, not the screen's.
class BusinessServerProcess {
public:
    BusinessServerProcess() {
        _process.setProgram(QStringLiteral(VALDRIN_FAKE_SERVER_PROGRAM));
        _process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        QByteArray said;
        while (!said.contains('\n') && _process.waitForReadyRead(10000))
            said += _process.readAllStandardOutput();
        const qsizetype at = said.indexOf("http://");
        if (at < 0)
            qFatal("fake_business_server named no address");
        _url = QString::fromUtf8(said.mid(at, said.indexOf('\n', at) - at).trimmed());
    }
    ~BusinessServerProcess() {
        _process.kill();
        _process.waitForFinished(10000);
    }
    QString url() const { return _url; }

private:
    QProcess _process;
    QString _url;
};
#endif

// A line of /proc/self/status in MB ("VmHWM": the peak resident memory, "VmRSS": now).
inline double statusMb(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0; // kB
    return 0;
}

// The machine's load over the last minute, from /proc/loadavg.
inline double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble();
}

// The counters every chat case reports: peak and present resident memory, and the load.
inline void reportMemoryAndLoad(benchmark::State &state) {
    state.counters["peak_rss_mb"] = statusMb("VmHWM");
    state.counters["rss_mb"] = statusMb("VmRSS");
    state.counters["load1"] = loadAverage();
}
