#pragma once

// The time and size limits of one streamed chat request.

#include <QtGlobal>

#include <chrono>

// The time limits of one request. (Outside the client: a nested struct with default member
// initializers cannot be a default argument inside its own class.)
struct ChatTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds head{300000};
    std::chrono::milliseconds silence{300000};
    // What the stream brought is handed to the window at most this often, joined: however fast
    // the stream comes, the window takes a few batches a second, never one call per piece.
    std::chrono::milliseconds handOnEvery{40};
};

// The size limits of one answer: a refusal's body and one event line are small; the longest
// answer a model gives (64,000 tokens of the reasoner) is some 15 MB of events of about 230
// bytes each. Every byte of an answer is held several times over on its way to the screen and
// into the conversation's files: the stream's bound is twice the longest, no more.
struct ChatReplyLimits {
    qsizetype errorBodyBytes = qsizetype(1) * 1024 * 1024;
    qsizetype lineChars = qsizetype(1) * 1024 * 1024;
    qsizetype streamBytes = qsizetype(32) * 1024 * 1024;
    // What the reply holds that the stream has not yet taken: past it, Qt stops reading the
    // connection until the stream has taken some, and the server waits. Small: Qt hands the
    // bytes over in pieces as they came, each a message between threads of a hundred bytes or
    // more, and a stream that comes a byte at a time fills the bound a byte a message.
    qint64 readBufferBytes = qint64(32) * 1024;
};
