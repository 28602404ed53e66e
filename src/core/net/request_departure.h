#pragma once

#include <memory>

class QNetworkReply;

// Whether a request's bytes began to leave, as the network layer reports it: Qt says so when it
// has written the request (`requestSent`), while it writes a body (`uploadProgress`), and any
// answer proves it. A time-out, a refusal or a close before any of these is a request that never
// got out, whatever the error's name suggests: a handshake that was swallowed, a TLS greeting a
// plain port never answers. Watch a reply from the moment it is made; the watch ends with it.
// Qt 6.4 gives no word of a request whose body is empty over HTTP/1.1 (a plain DELETE): its head
// goes out silently, so such a request is not judged by this alone (see ConnectionOpening).
class RequestDeparture {
public:
    explicit RequestDeparture(QNetworkReply *reply);

    bool left() const { return *_left; }

private:
    std::shared_ptr<bool> _left;
};
