#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

class QNetworkReply;

// Turning the bytes of an HTTP answer into text.
namespace HttpBody {

// The largest answer the client takes, on the wire and once inflated: 32 MiB. The largest real
// answers (a page of 10,000 records) stay within a few MiB; anything larger is a broken or
// hostile server, and reading or inflating it would fill the memory of the UI thread.
constexpr qsizetype maxBodyBytes = qsizetype(32) * 1024 * 1024;

// An answer past its size limit.
class TooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Undoes a "gzip" or "deflate" Content-Encoding (the client asks for both itself, so Qt leaves
// the answer compressed). Other encodings and plain bodies come back unchanged. A truncated
// body gives what its complete part inflates to, whatever its length; a body that cannot be
// inflated throws std::runtime_error; a "deflate" body is read zlib-wrapped only when that
// reading reaches the stream's end, else as raw deflate; inflating stops as soon as the output passes `maxBytes`
// and throws TooLarge.
QByteArray decode(const QByteArray &raw, const QByteArray &contentEncoding, qsizetype maxBytes = maxBodyBytes);

// Appends what `reply` holds now to `received`, making room for the whole body it announced
// (Content-Length, which the caller has checked against its bound) with the first piece: grown
// piece by piece, a body of megabytes is copied into ever larger room on the window's thread
// (24 ms at once for one of 10 MiB).
void appendAvailable(QByteArray &received, QNetworkReply *reply);

// Decodes a body by its Content-Type: a declared charset is used; "application/json" without
// one is UTF-8; any other type without one is ISO-8859-1. Bytes that are not valid in their
// charset, or an unknown charset, throw std::runtime_error.
QString toText(const QByteArray &body, const QByteArray &contentType);

// The most code points of a server's own text (a "message" of an answer) that reach the user.
constexpr qsizetype maxMessageChars = 300;

// A server's text as the user may read it: cut after `maxMessageChars` code points with "…".
QString boundedMessage(const QString &text);

// Whether a server's text may be shown as it stands: no markup (a gateway's error page) and no
// control characters but line breaks and tabs.
bool looksPlain(const QString &text);

// What the user reads of an answer body that is not the JSON it should be: a short plain text
// as it stands (trimmed); anything else, a gateway's HTML page above all, only that something
// unrecognisable came, with the status.
QString unrecognisedAnswerMessage(const QString &text, int status);

// An answer that ended before its end: "服务器的回答不完整".
QString incompleteAnswerMessage();

} // namespace HttpBody
