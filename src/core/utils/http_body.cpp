/*
 * Recovers readable text from an HTTP body in two independent steps: the first strips the transfer
 * compression with zlib, the second converts the resulting bytes to a QString. A compressed body
 * has to pass through them in that order. No state is kept between calls, and failures surface as
 * std::runtime_error.
 */
#include "utils/http_body.h"

#include <QStringDecoder>

#include <stdexcept>

#include <zlib.h>

namespace HttpBody {

namespace {

// Decompressed answers larger than this are refused rather than filling the memory.
constexpr qsizetype kMaxInflated = qsizetype(512) * 1024 * 1024;

QByteArray inflateBytes(const QByteArray &raw, int windowBits) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        throw std::runtime_error("inflate init failed");
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    char chunk[64 * 1024];
    int rc = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&stream);
            throw std::runtime_error("inflate failed");
        }
        // avail_out is the space left over: with 65000 of 65536 bytes unused, 536 are appended.
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // Checked after every chunk, so the output passes the limit by at most one chunk.
        if (out.size() > kMaxInflated) {
            inflateEnd(&stream);
            throw std::runtime_error("inflated body too large");
        }
        if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break; // truncated input: keep what came
    } while (rc != Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

} // namespace

QByteArray decode(const QByteArray &raw, const QByteArray &contentEncoding) {
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    // Without input, inflate reports an error, so an empty body would throw despite its encoding
    // header.
    if (raw.isEmpty())
        return raw;
    // Adding 16 makes zlib expect a gzip header; a negative value below means no header at all.
    if (encoding == "gzip" || encoding == "x-gzip")
        return inflateBytes(raw, 16 + MAX_WBITS);
    if (encoding == "deflate") {
        // Servers send either zlib-wrapped or raw deflate data under this name.
        try {
            return inflateBytes(raw, MAX_WBITS);
        } catch (const std::runtime_error &) {
            return inflateBytes(raw, -MAX_WBITS);
        }
    }
    return raw;
}

QString toText(const QByteArray &body, const QByteArray &contentType) {
    QByteArray mime;
    QByteArray charset;
    const QList<QByteArray> parts = contentType.split(';');
    if (!parts.isEmpty())
        mime = parts.first().trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        // Lower-casing serves the comparison only. The loop runs on, so the last charset parameter
        // wins.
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
    // decode() converts lazily, on assignment to a QString; with `auto` the error check below
    // would run too early.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::runtime_error("invalid bytes for charset");
    return text;
}

} // namespace HttpBody
