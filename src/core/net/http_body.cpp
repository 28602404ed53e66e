#include "net/http_body.h"

#include "utils/text/code_point_text.h"

#include <QList>
#include <QNetworkReply>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <zlib.h>

namespace HttpBody {

namespace {

struct Inflated {
    QByteArray bytes;
    bool complete = false; // the stream reached its end marker
};

Inflated inflateBytes(const QByteArray &raw, int windowBits, qsizetype maxBytes) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        throw std::runtime_error("inflate init failed");
    Inflated out;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    char chunk[64 * 1024];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        const int rc = inflate(&stream, Z_NO_FLUSH);
        // Input used up before the end of the stream is a truncated body: what came is kept. zlib
        // says so with Z_OK when the last call left output room, and with Z_BUF_ERROR when the
        // input ran out exactly at the end of a full chunk; both are the same truncation.
        if (rc == Z_BUF_ERROR && stream.avail_in == 0)
            break;
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&stream);
            throw std::runtime_error("inflate failed");
        }
        out.bytes.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        if (out.bytes.size() > maxBytes) {
            inflateEnd(&stream);
            throw TooLarge("inflated body too large");
        }
        out.complete = rc == Z_STREAM_END;
        if (rc == Z_STREAM_END || (stream.avail_in == 0 && stream.avail_out != 0))
            break;
    }
    inflateEnd(&stream);
    return out;
}

} // namespace

QByteArray decode(const QByteArray &raw, const QByteArray &contentEncoding, qsizetype maxBytes) {
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (raw.isEmpty())
        return raw;
    if (encoding == "gzip" || encoding == "x-gzip")
        return inflateBytes(raw, 16 + MAX_WBITS, maxBytes).bytes;
    if (encoding == "deflate") {
        // Servers send either zlib-wrapped or raw deflate data under this name, and the first two
        // bytes of a raw stream can read as a zlib header: the zlib reading holds only when it
        // reaches its stream end. When neither form does (a body cut short), the one that could
        // be read at all gives what its complete part inflates to.
        std::optional<Inflated> wrapped;
        try {
            wrapped = inflateBytes(raw, MAX_WBITS, maxBytes);
            if (wrapped->complete)
                return wrapped->bytes;
        } catch (const TooLarge &) {
            throw; // inflating it again without the wrapper would only take as long again
        } catch (const std::runtime_error &) {
        }
        try {
            Inflated bare = inflateBytes(raw, -MAX_WBITS, maxBytes);
            if (bare.complete || !wrapped)
                return bare.bytes;
        } catch (const TooLarge &) {
            throw;
        } catch (const std::runtime_error &) {
            if (!wrapped)
                throw;
        }
        return wrapped->bytes;
    }
    return raw;
}

void appendAvailable(QByteArray &received, QNetworkReply *reply) {
    if (received.isEmpty()) {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > 0)
            received.reserve(announced);
    }
    received += reply->readAll();
}

QString toText(const QByteArray &body, const QByteArray &contentType) {
    QByteArray mime;
    QByteArray charset;
    const QList<QByteArray> parts = contentType.split(';');
    if (!parts.isEmpty())
        mime = parts.first().trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty()) {
        if (mime == "application/json")
            charset = "utf-8";
        else
            return QString::fromLatin1(body);
    }
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        throw std::runtime_error("unknown charset");
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::runtime_error("invalid bytes for charset");
    return text;
}

QString boundedMessage(const QString &text) {
    if (codePointCount(text) <= maxMessageChars)
        return text;
    return codePointPrefix(text, maxMessageChars) + QStringLiteral("…");
}

bool looksPlain(const QString &text) {
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('<') || (c.category() == QChar::Other_Control && c != QLatin1Char('\n') &&
                                         c != QLatin1Char('\t') && c != QLatin1Char('\r'));
    });
}

QString unrecognisedAnswerMessage(const QString &text, int status) {
    const QString unrecognised = QStringLiteral("服务器返回了无法识别的内容（状态码 %1）").arg(status);
    // A page of megabytes is not looked through (a code point is at most two units).
    if (text.size() > 4 * maxMessageChars && codePointCount(text.trimmed()) > maxMessageChars)
        return unrecognised;
    const QString trimmed = text.trimmed();
    if (looksPlain(trimmed) && !trimmed.isEmpty() && codePointCount(trimmed) <= maxMessageChars)
        return trimmed;
    return unrecognised;
}

QString incompleteAnswerMessage() { return QStringLiteral("服务器的回答不完整"); }

} // namespace HttpBody
