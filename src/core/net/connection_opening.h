#pragma once

// Qt reports that a request's bytes began to leave (see RequestDeparture) for every request but
// one with an empty body over HTTP/1.1: a DELETE or a POST without a body goes out silently,
// its head written and no signal given, so a write whose connection was swallowed and one that
// reached a server that never answered look alike. A write is therefore handed to Qt only once
// its connection stands, opened by a request for the connection alone (Qt's pre-connection,
// which then carries the write): a time limit that ends before that has sent nothing of the write.

#include <QNetworkRequest>
#include <QUrl>

namespace ConnectionOpening {

// Whether this client sees the connection a request to `url` goes out on: not when a proxy
// carries it (the connection opened would be the proxy's, or another than the request's).
bool watchable(const QUrl &url);

// The request that only opens `url`'s connection (and its secure channel), on the client that
// then sends the write: it finishes without an error once the connection stands.
QNetworkRequest connectionOnly(const QUrl &url);

} // namespace ConnectionOpening
