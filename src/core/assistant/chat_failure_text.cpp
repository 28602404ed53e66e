#include "assistant/chat_failure_text.h"

#include "net/http_body.h"
#include "utils/json_utils.h"

namespace {

// The text member `key` of an object, none when it is absent, empty or not a text.
std::optional<QString> chatErrorTextMember(const Json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    QString text = JsonUtils::toQString(it->get<std::string>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The message a chat server's error answer carries, bounded; none when it says none readable.
std::optional<QString> errorMessageOf(const QByteArray &body) {
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('['))) {
        try {
            const Json answer = JsonUtils::parse(text);
            std::optional<QString> message = chatErrorTextMember(answer, "error");
            if (!message && answer.is_object() && answer.contains("error"))
                message = chatErrorTextMember(answer["error"], "message");
            if (!message)
                message = chatErrorTextMember(answer, "message");
            if (!message)
                message = chatErrorTextMember(answer, "detail");
            if (!message)
                return std::nullopt; // JSON that names no message is not shown as it stands
            return HttpBody::boundedMessage(*message);
        } catch (const JsonParseError &) {
            // Not JSON after all: read as a plain text below.
        }
    }
    if (!HttpBody::looksPlain(text))
        return QStringLiteral("返回的内容无法识别");
    return HttpBody::boundedMessage(text);
}

} // namespace

namespace ChatFailureText {

QString cannotConnect(const QString &cause) {
    return QStringLiteral("网络连接失败：无法连接到聊天服务器（%1）\n请检查网络连接，以及聊天服务器的地址能否访问。").arg(cause);
}

QString timedOut() { return QStringLiteral("请求超时：API响应时间过长"); }

QString broken(const QString &cause) { return QStringLiteral("请求异常：") + cause; }

QString refusal(int status, const QByteArray &body) {
    const std::optional<QString> message = errorMessageOf(body);
    if (status == 400 && body.contains("maximum context length"))
        return QStringLiteral("数据量超出模型上下文限制（128K tokens）。\n建议：\n1. 清空对话记录后重试\n2. "
                              "如果业务数据量很大，可尝试精简提问\n\n详细信息: ") +
               message.value_or(QString());
    const QString who = status >= 500 ? QStringLiteral("聊天服务器出错（状态码 %1）").arg(status)
                                      : QStringLiteral("聊天服务器拒绝了请求（状态码 %1）").arg(status);
    QString text = QStringLiteral("API请求失败。\n") + who +
                   (message ? QStringLiteral("：") + *message : QStringLiteral("，没有说明原因"));
    if (status == 401 || status == 403)
        text += QStringLiteral("\n请检查模型设置中的 API Key。");
    return text;
}

} // namespace ChatFailureText
