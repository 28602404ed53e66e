// An operation's failure text in place of a failure that is not an ApiError, with the cause
// on the console, and after the text where it is in the user's words.

#include "database/database_error.h"
#include "database/db.h"
#include "models/api_response.h"
#include "test_support.h"
#include "utils/failure.h"

#include <QtTest>

#include <sqlite3.h>

#include <stdexcept>

namespace {
QCoro::Task<int> failingWith(std::exception_ptr failure) {
    std::rethrow_exception(failure);
    co_return 0;
}

std::exception_ptr jsonParseFailure() {
    try {
        JsonUtils::parse(QByteArrayLiteral("{\"token\":\"abc123secret"));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
} // namespace

class TstFailure : public QObject {
    Q_OBJECT

private slots:
    void causeIsPrintedWhereTheFailureTextReplacesIt() {
        const QString text = QStringLiteral("获取产品列表失败");
        struct Case {
            const char *name;
            std::exception_ptr failure;
            QString line; // the console line; empty: none
            QString never; // a text the console must not show
            QString message; // what the user reads
        };
        const Case cases[] = {
            // A failure of the local database keeps its cause where the user reads it.
            {"database", std::make_exception_ptr(DatabaseError(QStringLiteral("磁盘读取失败"), SQLITE_IOERR)),
             text + QStringLiteral(": 磁盘读取失败 (SQLite 10)"), QString(), text + QStringLiteral("：磁盘读取失败 (SQLite 10)")},
            // A library's English stays on the console; the program's own words reach the user.
            {"plain", std::make_exception_ptr(std::runtime_error("invalid address")),
             text + QStringLiteral(": invalid address"), QString(), text},
            {"the program's words", std::make_exception_ptr(std::runtime_error("服务器地址不可达")),
             text + QStringLiteral(": 服务器地址不可达"), QString(), text + QStringLiteral("：服务器地址不可达")},
            {"JSON text left out", jsonParseFailure(), text + QStringLiteral(": JSON 解析失败，位置 23"),
             QStringLiteral("abc123"), text + QStringLiteral("：JSON 解析失败，位置 23")},
        };
        for (const Case &c : cases) {
            LogCapture log;
            try {
                await(withFailureText(failingWith(c.failure), text));
                QFAIL(c.name);
            } catch (const ApiError &e) {
                QCOMPARE(e.message, c.message);
                QCOMPARE(e.errorCode, std::optional<QString>(QStringLiteral("UNKNOWN_ERROR")));
            }
            QVERIFY2(log.lines().contains(c.line), c.name);
            if (!c.never.isEmpty())
                QVERIFY2(!log.contains(c.never), c.name);
        }

        // An ApiError is the operation's own message already: unchanged and not printed.
        LogCapture log;
        const ApiError own(QStringLiteral("产品不存在"), QStringLiteral("NOT_FOUND"), 404);
        try {
            await(withFailureText(failingWith(std::make_exception_ptr(own)), text));
            QFAIL("no failure");
        } catch (const ApiError &e) {
            QCOMPARE(e.message, own.message);
            QCOMPARE(e.statusCode, std::optional<int>(404));
        }
        QVERIFY(!log.contains(text));
    }

    // A problem of the database file itself is no failure of the operation: its user's text
    // (what is wrong, what to do) stands in place of the operation's, and the cause still goes
    // to the console.
    void databaseFilesOwnProblemReachesTheUser() {
        const QString text = QStringLiteral("获取产品列表失败");
        const QString reason = DatabaseError::describeFileProblem(SQLITE_READONLY, QStringLiteral("/d/a.db")).value();
        QCOMPARE(reason, QStringLiteral("数据库文件是只读的，无法保存数据，请检查文件的写入权限: /d/a.db"));
        const DatabaseError problem(QStringLiteral("attempt to write a readonly database"), SQLITE_READONLY, reason);
        LogCapture log;
        const ApiError e = errorOf(withFailureText(failingWith(std::make_exception_ptr(problem)), text));
        QCOMPARE(e.message, reason);
        QVERIFY(e.isLocalDatabaseError());
        QVERIFY(log.lines().contains(text + QStringLiteral(": attempt to write a readonly database (SQLite 8)")));
        QCOMPARE(::failureTextForm(problem), reason);
        QCOMPARE(failureMessage(problem), reason);
        // Not the file's own: a constraint, a statement error.
        QVERIFY(!DatabaseError::describeFileProblem(SQLITE_CONSTRAINT_UNIQUE, QStringLiteral("/d/a.db")));
        QVERIFY(!DatabaseError::describeFileProblem(SQLITE_ERROR, QStringLiteral("/d/a.db")));
        for (int code : {SQLITE_BUSY, SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_FULL, SQLITE_IOERR_WRITE, SQLITE_CANTOPEN})
            QVERIFY(DatabaseError::describeFileProblem(code, QStringLiteral("/d/a.db")).value().endsWith(QStringLiteral(": /d/a.db")));
    }

    // The words of the code never reach the user: whatever failure a screen shows, and through
    // whichever of the shared text paths, it reads neither the error type nor a code name, nor
    // an envelope's "ok", nor Qt's English "Unknown error". A server's malformed answer is named
    // with the operation it failed.
    void codeSideTextsNeverReachTheUser() {
        const QString operation = QStringLiteral("获取客户列表失败");
        QList<std::pair<const char *, std::exception_ptr>> failures{
            {"unknown", std::make_exception_ptr(ApiError::unknown(operation))},
            {"server", std::make_exception_ptr(ApiError::server(500, QStringLiteral("服务暂不可用")))},
            {"network", std::make_exception_ptr(ApiError::network())},
            {"timeout", std::make_exception_ptr(ApiError::timeout())},
            {"outcome unknown", std::make_exception_ptr(ApiError::outcomeUnknown())},
            {"malformed", std::make_exception_ptr(ApiError::malformedAnswer())},
            {"out of range", std::make_exception_ptr(ApiError::numberOutOfRange(QStringLiteral("字段 stock 的数值超出范围")))},
            {"unauthorized", std::make_exception_ptr(ApiError::unauthorized())},
            {"database", std::make_exception_ptr(DatabaseError(QStringLiteral("磁盘读取失败"), SQLITE_IOERR))},
            {"json type", std::make_exception_ptr(JsonTypeError("字段 items 的类型不是 list"))},
        };
        // Through the shared paths that turn a failure into the operation's.
        ApiResponse<Json> okWithoutData;
        okWithoutData.success = true;
        okWithoutData.message = QStringLiteral("ok");
        for (const std::exception_ptr &cause :
             {std::make_exception_ptr(std::runtime_error("Unknown error")),
              std::make_exception_ptr(DatabaseError(QStringLiteral("disk I/O error"), SQLITE_IOERR)), [&] {
                  try {
                      requireData(okWithoutData);
                  } catch (...) {
                      return std::current_exception();
                  }
                  return std::exception_ptr();
              }()}) {
            try {
                await(withFailureText(failingWith(cause), operation));
            } catch (...) {
                failures.append({"through the operation", std::current_exception()});
            }
        }
        const QStringList codeWords{QStringLiteral("ApiError"), QStringLiteral("UNKNOWN_ERROR"), QStringLiteral("SERVER_ERROR"),
                                    QStringLiteral("MALFORMED_ANSWER"), QStringLiteral("Unknown error")};
        for (const auto &[name, failure] : failures) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &e) {
                QStringList shown{::failureTextForm(e), failureMessage(e), QString::fromUtf8(e.what())};
                if (const auto *api = dynamic_cast<const ApiError *>(&e))
                    shown << api->toString();
                for (const QString &text : shown) {
                    QVERIFY2(!text.trimmed().isEmpty() && text != QStringLiteral("ok"), name);
                    for (const QString &word : codeWords)
                        QVERIFY2(!text.contains(word), qPrintable(QString::fromUtf8(name) + QStringLiteral(": ") + text));
                }
            }
        }
        // The malformed answer of a read, named with its operation.
        try {
            await(withFailureText(failingWith(std::make_exception_ptr(ApiError::malformedAnswer())), operation));
        } catch (const ApiError &e) {
            QCOMPARE(e.message, QStringLiteral("获取客户列表失败：服务器的回答格式不对"));
        }
        // The console form keeps the code.
        QCOMPARE(ApiError::unknown(operation).diagnostic(), QStringLiteral("ApiError(UNKNOWN_ERROR): 获取客户列表失败"));
    }

    // A local write the engine refused reads in Chinese words after the operation's text, a
    // duplicate with the repositories' "DUPLICATE" code, through both text paths; SQLite's
    // English stays on the console. A trigger's RAISE text is its author's own and passes.
    void refusedWriteReadsInChineseWords() {
        const QString text = QStringLiteral("创建客户失败");
        const QString duplicate = QStringLiteral("已有同名或相同编号的记录");
        const struct {
            const char *sql; // run on a table t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE CHECK (name != 'x'))
            QString shown;
            const char *code;
        } cases[] = {
            {"INSERT INTO t (name) VALUES ('a')", duplicate, "DUPLICATE"},
            {"INSERT INTO t (id, name) VALUES (1, 'b')", duplicate, "DUPLICATE"},
            {"INSERT INTO t (name) VALUES (NULL)", QStringLiteral("缺少必须填写的内容"), "UNKNOWN_ERROR"},
            {"INSERT INTO t (name) VALUES ('x')", QStringLiteral("有内容不在允许的取值范围内"), "UNKNOWN_ERROR"},
            {"INSERT INTO t (name) VALUES ('raise')", QStringLiteral("磁盘已满 (SQLite 1811)"), "UNKNOWN_ERROR"},
        };
        std::unique_ptr<Db> db = Db::openInMemory();
        db->exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE CHECK (name != 'x'))"));
        db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.name = 'raise' "
                                "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
        db->exec(QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'a')"));
        for (const auto &c : cases) {
            try {
                db->exec(QString::fromUtf8(c.sql));
                QFAIL(c.sql);
            } catch (const DatabaseError &e) {
                QCOMPARE(e.primaryCode(), SQLITE_CONSTRAINT);
                LogCapture log;
                const ApiError shown = replaceFailure(text, e);
                QCOMPARE(shown.message, text + QStringLiteral("：") + c.shown);
                QCOMPARE(shown.errorCode, std::optional<QString>(QString::fromUtf8(c.code)));
                QCOMPARE(::failureTextForm(e), c.shown);
                QVERIFY2(log.lines().contains(text + QStringLiteral(": ") + failureCause(e)), c.sql);
            }
        }
    }

    void failureTextForm() {
        const struct {
            std::exception_ptr failure;
            QString text;
        } cases[] = {
            {std::make_exception_ptr(ApiError(QStringLiteral("m"), QStringLiteral("X"))), QStringLiteral("m")},
            {std::make_exception_ptr(ApiError(QStringLiteral("m"))), QStringLiteral("m")},
            {std::make_exception_ptr(ApiError::raisedByApplication(QStringLiteral("右侧数据源尚未选择 Workspace"))),
             QStringLiteral("右侧数据源尚未选择 Workspace")},
            {std::make_exception_ptr(DatabaseError(QStringLiteral("database is locked"), SQLITE_BUSY)),
             QStringLiteral("database is locked (SQLite 5)")},
            {std::make_exception_ptr(JsonTypeError("\"id\" 不是整数")), QStringLiteral("\"id\" 不是整数")},
            {std::make_exception_ptr(std::bad_alloc()), QStringLiteral("内存不足，无法完成")},
        };
        for (const auto &c : cases) {
            try {
                std::rethrow_exception(c.failure);
            } catch (const std::exception &e) {
                QCOMPARE(::failureTextForm(e), c.text);
            }
        }
        // Raised by the application, it is still an ApiError with its message for the screens
        // that show the message alone.
        const ApiError raised = ApiError::raisedByApplication(QStringLiteral("m"));
        QCOMPARE(raised.message, QStringLiteral("m"));
        QVERIFY(!raised.errorCode);
        QVERIFY(!ApiError(QStringLiteral("m")).isRaisedByApplication());
    }
};

QTEST_GUILESS_MAIN(TstFailure)
#include "tst_failure.moc"
