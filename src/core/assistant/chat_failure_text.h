#pragma once

// What the user reads when a chat request fails, each text naming the chat server as the step
// that failed: it could not be reached, it did not answer in time, the connection broke, or it
// refused the request with its own words.

#include <QByteArray>
#include <QString>

#include <optional>

namespace ChatFailureText {

// The request never left: "网络连接失败：无法连接到聊天服务器（<cause>）" and what to check. The key
// is not named: a server never reached has not seen it.
QString cannotConnect(const QString &cause);
// The request left and no answer came in time, once: "请求超时：API响应时间过长"; also the reason
// an answer under way was cut by its time limit.
QString timedOut();
// The request left and the transfer broke: "请求异常：<cause>".
QString broken(const QString &cause);

// The chat server's refusal, from its status and body: its own message read from an error
// answer ({"error":{"message":...}}, {"error":"..."}, {"message":...}), or a short plain text
// as it stands, never JSON or markup as it stands; a key the server refused names where it is set.
QString refusal(int status, const QByteArray &body);

} // namespace ChatFailureText
