#include "utils/json_utils.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace JsonUtils {

std::string toStd(const QString &text) { return text.toUtf8().toStdString(); }

QString toQString(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

namespace {

// Refuses text nested deeper than maxDepth before the parser builds a value that deep. Brackets
// inside strings do not count; the parser itself judges whether the text is well formed.
void checkDepth(const QByteArray &utf8) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                throw JsonParseError("JSON nested deeper than " + std::to_string(maxDepth) + " levels",
                                     JsonParseError::Reason::tooDeep);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

namespace {
// Parses with nlohmann, its failures turned into JsonParseError.
Json parseChecked(const QByteArray &utf8, const Json::parser_callback_t &callback) {
    checkDepth(utf8);
    try {
        return Json::parse(utf8.constData(), utf8.constData() + utf8.size(), callback);
    } catch (const Json::parse_error &e) {
        // nlohmann's own text quotes the input where it stopped, which may be part of a token:
        // only the position is kept.
        throw JsonParseError("JSON 解析失败，位置 " + std::to_string(e.byte));
    } catch (const Json::exception &) {
        // nlohmann reports a number out of range as out_of_range, not parse_error.
        throw JsonParseError("JSON 数值超出范围");
    }
}
} // namespace

Json parse(const QByteArray &utf8) { return parseChecked(utf8, nullptr); }

Json parseKeepingMembers(const QByteArray &utf8, std::initializer_list<const char *> keep) {
    std::vector<std::string> kept(keep.begin(), keep.end());
    bool keeping = false; // inside a kept member of the root
    const Json::parser_callback_t callback = [&kept, &keeping](int depth, Json::parse_event_t event, Json &parsed) {
        if (depth == 0)
            return true;
        if (depth == 1 && event == Json::parse_event_t::key) {
            keeping = parsed.is_string() && std::find(kept.begin(), kept.end(), parsed.get<std::string>()) != kept.end();
            return true;
        }
        return keeping;
    };
    return parseChecked(utf8, callback);
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

QString dump(const Json &value) { return toQString(value.dump(-1, ' ', false, Json::error_handler_t::replace)); }

QByteArray dumpUtf8(const Json &value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

const Json *find(const Json &object, std::initializer_list<const char *> keys) {
    if (!object.is_object())
        return nullptr;
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

QString textAt(const Json &object, std::initializer_list<const char *> keys) {
    const Json *v = find(object, keys);
    return v && v->is_string() ? toQString(v->get<std::string>()) : QString();
}

namespace {
[[noreturn]] void typeError(std::initializer_list<const char *> keys, const char *expected) {
    throw JsonTypeError(std::string("字段 ") + *keys.begin() + " 的类型不是 " + expected);
}
[[noreturn]] void missing(std::initializer_list<const char *> keys) {
    throw JsonTypeError(std::string("缺少字段 ") + *keys.begin());
}
} // namespace

std::optional<QString> optString(const Json &object, std::initializer_list<const char *> keys) {
    const Json *v = find(object, keys);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        typeError(keys, "text");
    return toQString(v->get_ref<const std::string &>());
}

namespace {
template <typename I>
std::optional<I> optInteger(const Json &object, std::initializer_list<const char *> keys) {
    const Json *v = find(object, keys);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        typeError(keys, "int");
    const std::optional<I> value = integerValue<I>(*v);
    if (!value)
        throw JsonTypeError(std::string("字段 ") + *keys.begin() + " 的数值超出范围");
    return value;
}
} // namespace

std::optional<qint64> optInt(const Json &object, std::initializer_list<const char *> keys) {
    return optInteger<qint64>(object, keys);
}

std::optional<int> optInt32(const Json &object, std::initializer_list<const char *> keys) {
    return optInteger<int>(object, keys);
}

std::optional<double> optDouble(const Json &object, std::initializer_list<const char *> keys) {
    const Json *v = find(object, keys);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        typeError(keys, "num");
    return v->get<double>();
}

std::optional<bool> optBool(const Json &object, std::initializer_list<const char *> keys) {
    const Json *v = find(object, keys);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        typeError(keys, "bool");
    return v->get<bool>();
}

std::optional<Json> optObject(const Json &object, std::initializer_list<const char *> keys) {
    const Json *v = find(object, keys);
    if (!v)
        return std::nullopt;
    if (!v->is_object())
        typeError(keys, "object");
    return *v;
}

QString reqString(const Json &object, std::initializer_list<const char *> keys) {
    if (auto v = optString(object, keys))
        return *v;
    missing(keys);
}

qint64 reqInt(const Json &object, std::initializer_list<const char *> keys) {
    if (auto v = optInt(object, keys))
        return *v;
    missing(keys);
}

double reqDouble(const Json &object, std::initializer_list<const char *> keys) {
    if (auto v = optDouble(object, keys))
        return *v;
    missing(keys);
}

QString textForm(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::string:
        return toQString(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return realText(value.get<double>());
    case Json::value_t::array: {
        QStringList parts;
        for (const auto &item : value)
            parts << textForm(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Json::value_t::object: {
        QStringList parts;
        for (const auto &[key, item] : value.items())
            parts << toQString(key) + QStringLiteral(": ") + textForm(item);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default:
        return toQString(value.dump());
    }
}

QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[400];
    // Shortest round-trip digits in fixed notation: never an exponent.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace JsonUtils

Clock systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

namespace TimeText {

namespace {
QDateTime localDateTime(std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    // Floor for times before the epoch, so the microsecond part below stays positive.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    qint64 floorMs = us >= 0 ? ms : (us - 999) / 1000;
    return QDateTime::fromMSecsSinceEpoch(floorMs, Qt::LocalTime);
}
} // namespace

QString localIso(std::chrono::system_clock::time_point when) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    const int micro = int(((us % 1000) + 1000) % 1000);
    QString text = localDateTime(when).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (micro != 0)
        text += QStringLiteral("%1").arg(micro, 3, 10, QLatin1Char('0'));
    return text;
}

QString audit(std::chrono::system_clock::time_point when) {
    return localDateTime(when).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString date(std::chrono::system_clock::time_point when) {
    return localDateTime(when).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace TimeText
