#pragma once

// What the sweeps of the screen tour share: the ways a read's answer fails, the ways a write's
// answer leaves its outcome unknown, and what the user reads of the screen afterwards.

#include "database/database_error.h"
#include "database/database_helper.h"
#include "fake_business_server.h"
#include "servers/unconnectable_addresses.h"
#include "services/api_service.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>

#include <QSet>

#include <functional>
#include <span>

// One way an answer fails. `arrange` makes every request of the fake server of one method fail
// so, until `undo` (the server's scripts are cleared after each use anyway).
struct FailureShape {
    QString name;
    std::function<void(FakeBusinessServer &)> arrange;
    std::function<void()> undo = [] {};
};

inline FakeReply sweepCutBody() {
    FakeReply reply = FakeReply::ok(FakeJson::parse(R"({"items":[{"id":1,"name":"复合肥"}],"total":1,"page":1,"total_pages":1})"));
    reply.cut = true;
    return reply;
}

// Every read (GET) failing alike, in each shape a read's answer can fail.
inline QList<FailureShape> serverShapes() {
    static QString savedBase;
    static ApiService::Timeouts savedTimeouts;
    return {
        {QStringLiteral("500"),
         [](FakeBusinessServer &s) { s.scriptEvery("GET", FakeReply::error(500, QStringLiteral("服务器内部错误"))); }},
        {QStringLiteral("refused connection"),
         [](FakeBusinessServer &) {
             savedBase = ApiService::instance().baseUrl();
             ApiService::instance().setBaseUrl(closedPortUrl());
         },
         [] { ApiService::instance().setBaseUrl(savedBase); }},
        // Only the silenced reads run under the short limit that they wait out: what the walk
        // needs answered keeps its own, long enough for a busy machine.
        {QStringLiteral("time-out"),
         [](FakeBusinessServer &s) {
             s.scriptEvery("GET", FakeReply::silence());
             savedTimeouts = ApiService::instance().timeouts();
             ApiService::Timeouts shortened = savedTimeouts;
             shortened.attempt = kUnansweredRequestLimit;
             ApiService::setTimeoutsForTests(shortened);
         },
         [] { ApiService::setTimeoutsForTests(savedTimeouts); }},
        {QStringLiteral("missing list member"),
         [](FakeBusinessServer &s) { s.scriptEvery("GET", FakeReply::ok(FakeJson::object())); }},
        {QStringLiteral("null data"), [](FakeBusinessServer &s) { s.scriptEvery("GET", FakeReply::ok(nullptr)); }},
        {QStringLiteral("HTML page"),
         [](FakeBusinessServer &s) {
             s.scriptEvery("GET", FakeReply::raw(200, "<!DOCTYPE html><html><body><h1>维护中</h1></body></html>", "text/html"));
         }},
        {QStringLiteral("cut body"), [](FakeBusinessServer &s) { s.scriptEvery("GET", sweepCutBody()); }},
    };
}

// A local workspace: every read of the file fails as a damaged disk would fail it.
inline FailureShape localReadFailure() {
    return {QStringLiteral("database read failure"), [](FakeBusinessServer &) {
                DatabaseHelper::instance().setStatementObserverForTests([](const QString &sql) {
                    if (sql.startsWith(QLatin1String("SELECT")))
                        throw DatabaseError(QStringLiteral("磁盘读取失败"), 10);
                });
            }};
}

// Every write (POST, PUT, PATCH, DELETE) answered alike.
inline void scriptEveryWrite(FakeBusinessServer &server, const FakeReply &reply) {
    for (const QByteArray method : {"POST", "PUT", "PATCH", "DELETE"})
        server.scriptEvery(method, reply);
}

// The answers after which a write's outcome cannot be known: the request went out and what came
// back is not a whole answer, or says nothing of the record.
inline QList<FailureShape> unknownWriteShapes() {
    const auto every = [](FakeReply reply) {
        return [reply](FakeBusinessServer &s) { scriptEveryWrite(s, reply); };
    };
    FakeReply headThenClose = FakeReply::ok(nullptr);
    headThenClose.headOnly = true;
    FakeReply emptyBody = FakeReply::raw(200, QByteArray(), "application/json");
    FakeReply damagedGzip = FakeReply::raw(200, QByteArray("\x1f\x8b\x08 damaged"), "application/json");
    damagedGzip.extraHeaders.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    FakeReply redirect = FakeReply::raw(302, QByteArray(), "text/html");
    redirect.extraHeaders.append(qMakePair(QByteArray("Location"), QByteArray("/moved")));
    return {
        {QStringLiteral("head then close"), every(headThenClose)},
        {QStringLiteral("Content-Length: 0"), every(emptyBody)},
        {QStringLiteral("cut body"), every(sweepCutBody())},
        {QStringLiteral("HTML page"),
         every(FakeReply::raw(200, "<!DOCTYPE html><html><body><h1>维护中</h1></body></html>", "text/html"))},
        {QStringLiteral("dropped"), every(FakeReply::dropped())},
        {QStringLiteral("200 with a damaged gzip body"), every(damagedGzip)},
        {QStringLiteral("302 redirect"), every(redirect)},
    };
}

// Every write going nowhere: the server's address swallows the connection's handshake, so no
// write leaves this machine. The address is the write step's alone (under a short attempt limit,
// which it waits out twice); the address and the limits before it come back with `undo`.
inline FailureShape notConnectedShape() {
    static QString savedBase;
    static ApiService::Timeouts savedTimeouts;
    return {QStringLiteral("not connected"),
            [](FakeBusinessServer &) {
                static const QString swallowed = swallowedHandshakeUrl();
                savedBase = ApiService::instance().baseUrl();
                savedTimeouts = ApiService::instance().timeouts();
                ApiService::Timeouts shortened = savedTimeouts;
                shortened.attempt = kUnansweredRequestLimit;
                ApiService::setTimeoutsForTests(shortened);
                ApiService::instance().setBaseUrl(swallowed);
            },
            [] {
                ApiService::instance().setBaseUrl(savedBase);
                ApiService::setTimeoutsForTests(savedTimeouts);
            }};
}

// What the user reads: the texts of every visible label and button of every window.
inline QStringList visibleTexts(QWidget *window) {
    QStringList out;
    QList<QWidget *> tops{window};
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && !w->inherits("QTipLabel"))
            tops << w;
    for (QWidget *top : tops) {
        for (QLabel *label : top->findChildren<QLabel *>())
            if (label->isVisibleTo(top) && !label->text().isEmpty())
                out << label->text();
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(top) && !button->text().isEmpty())
                out << button->text();
    }
    return out;
}

// What is wrong with the screen after its reads failed; empty when it says so rightly.
inline QStringList faultsAfterFailedReads(QWidget *window) {
    static const QRegularExpression untrue(QStringLiteral(
        "暂无|还没有|共\\s*0\\s*(条|位|个|笔|种|项|家|名)|(^|[^0-9.])[+-]?¥\\s?0\\.00|NaN|\\bnan\\b|Infinity|ApiError\\(|Unknown error|: ok$"));
    QStringList faults;
    const QStringList texts = visibleTexts(window);
    for (const QString &text : texts)
        if (untrue.match(text).hasMatch())
            faults << QStringLiteral("shows \"%1\"").arg(text.left(60));
    if (!texts.contains(QStringLiteral("重试")))
        faults << QStringLiteral("offers no 重试");
    const bool saysWhy = std::any_of(texts.begin(), texts.end(), [](const QString &t) {
        return t.contains(QStringLiteral("失败")) || t.contains(QStringLiteral("无法"));
    });
    if (!saysWhy)
        faults << QStringLiteral("says no reason");
    return faults;
}

// The reads a screen's opening makes of the server: its GET paths, the health probe aside.
inline QStringList serverReads(FakeBusinessServer &server) {
    QStringList paths;
    for (const FakeRequest &r : server.requests())
        if (r.method == "GET" && r.path != QLatin1String("/health") && !paths.contains(r.path))
            paths << r.path;
    return paths;
}

// The writes that reached the server ("PUT /api/sales/1"). The session's heartbeat, a timer's
// POST every 30 s, is no screen's write: on a slow machine it falls within a step's window.
inline QStringList serverWrites(FakeBusinessServer &server) {
    QStringList out;
    for (const FakeRequest &r : server.requests())
        if (r.method != "GET" && r.method != "HEAD" && r.method != "OPTIONS" &&
            !(r.method == "POST" && r.path == QLatin1String("/api/users/heartbeat")))
            out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
    return out;
}

// What a sweep still finds wrong at one place (a route, a dialog step), with why it is open: its
// faults are printed, not failed. A gap that names its shapes and no longer shows under one of
// them fails the sweep, so that the list only shrinks ("*": every shape, never checked for
// closing).
struct OpenGap {
    const char *place;
    const char *shapes;
    const char *why;
    const char *faultContains = nullptr; // only the faults whose "shape: fault" line has this text
};

// The gaps of one sweep and those of them that showed.
class OpenGaps {
public:
    explicit OpenGaps(std::span<const OpenGap> gaps) : _gaps(gaps) {}

    // The gap that `fault` of `place` under `shape` falls in, noted as shown; null when none.
    const OpenGap *take(const QString &place, const QString &shape, const QString &fault) {
        for (const OpenGap &gap : _gaps) {
            if (place != QLatin1String(gap.place))
                continue;
            const QString shapes = QString::fromUtf8(gap.shapes);
            if (shapes != QLatin1String("*") && !shapes.split(QLatin1Char(',')).contains(shape))
                continue;
            if (gap.faultContains && !(shape + QStringLiteral(": ") + fault).contains(QString::fromUtf8(gap.faultContains)))
                continue;
            _shown.insert(&gap);
            return &gap;
        }
        return nullptr;
    }

    // The gaps that name one of `shapes` and did not show: closed, to be taken off the list.
    QStringList closed(const QStringList &shapes) const {
        QStringList out;
        for (const OpenGap &gap : _gaps) {
            const QStringList named = QString::fromUtf8(gap.shapes).split(QLatin1Char(','));
            for (const QString &shape : shapes)
                if (named.contains(shape) && !_shown.contains(&gap))
                    out << QStringLiteral("%1 [%2] no longer shows: take it off the open gaps").arg(QString::fromUtf8(gap.place), shape);
        }
        return out;
    }

    // The gaps that showed, by their place in the list: a walk walked in parts hands them on.
    QList<int> shown() const {
        QList<int> out;
        for (int i = 0; i < int(_gaps.size()); ++i)
            if (_shown.contains(&_gaps[i]))
                out << i;
        return out;
    }
    void addShown(const QList<int> &indices) {
        for (int i : indices)
            if (i >= 0 && i < int(_gaps.size()))
                _shown.insert(&_gaps[i]);
    }

private:
    std::span<const OpenGap> _gaps;
    QSet<const OpenGap *> _shown;
};
