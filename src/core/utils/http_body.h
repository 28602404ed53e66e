#pragma once

#include <QByteArray>
#include <QString>

// Turning the bytes of an HTTP answer into text.
namespace HttpBody {

// Undoes a "gzip" or "deflate" Content-Encoding (the client asks for both itself, so Qt leaves
// the answer compressed). Other encodings and plain bodies come back unchanged; a body that
// cannot be inflated throws std::runtime_error.
QByteArray decode(const QByteArray &raw, const QByteArray &contentEncoding);

// Decodes a body by its Content-Type: a declared charset is used; "application/json" without
// one is UTF-8; any other type without one is ISO-8859-1. Bytes that are not valid in their
// charset, or an unknown charset, throw std::runtime_error.
QString toText(const QByteArray &body, const QByteArray &contentType);

} // namespace HttpBody
