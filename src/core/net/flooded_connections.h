#pragma once

// Qt 6.4 reads an answer's header lines one byte at a time on the network thread of its
// QNetworkAccessManager, without a size limit, for as long as bytes keep coming: a server that
// sends header lines without end holds that thread (and every other request of the manager)
// forever, and the collected lines grow in memory; aborting the reply is a message to that very
// thread, which it never reads. Each request therefore runs on a manager of its own
// (NetworkClientPool), so that the flood holds no other, and the time limit of a request cuts
// the connection itself when it ends before the answer's head came: the blocked read then sees
// the connection's end, and the manager is retired.
//
// This is the one place that reaches under Qt to the operating system's sockets; where that is
// not possible (Windows) it does nothing.

#include <QUrl>

namespace FloodedConnections {

// Shuts down the process's TCP connections to `url`'s port (and address, when the host is an
// address) that hold unread bytes: the reader of a flooding connection never finds it empty,
// and a server that is only slow or idle has sent nothing. Another connection to the same
// server with bytes waiting at that moment is cut as well (the process's sockets do not say
// which request each serves): its request fails as a broken connection, a GET is asked again.
// Returns how many were shut down.
int cutOff(const QUrl &url);

} // namespace FloodedConnections
