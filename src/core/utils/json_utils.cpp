#include "utils/json_utils.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>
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

// Builds the parsed value from nlohmann's parse events. nlohmann's own builder inserts each
// member of an `ordered_json` object by searching the members before it, which is quadratic in
// the member count (a million keys took minutes); this one appends members and finds a repeated
// key through a hash of the open object's keys. A repeated key keeps its first place and takes
// its last value, as nlohmann's builder does.
//
// Members are gathered with a movable key and moved into the object once it is closed: the
// object's own storage holds `const` keys, so every time it grew it would copy its members,
// each a whole subtree, instead of moving them.
class OrderedBuilder {
public:
    // `keep`, when given, names the members of a root object that are built; other members and
    // the items of a root list are read (the text must still be JSON) and passed over.
    explicit OrderedBuilder(const std::vector<std::string> *keep) : _keep(keep) {}

    Json take() { return std::move(_root); }

    bool null() { return _value(Json()); }
    bool boolean(bool v) { return _value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return _value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return _value(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t &) { return _value(Json(v)); }
    bool string(Json::string_t &v) { return _value(Json(std::move(v))); }
    bool binary(Json::binary_t &v) { return _value(Json::binary(v)); }

    bool start_object(std::size_t) { return _open(true); }
    bool start_array(std::size_t) { return _open(false); }
    bool end_object() { return _close(); }
    bool end_array() { return _close(); }

    bool key(Json::string_t &name) {
        if (_skipping > 0)
            return true;
        if (_keep && _depth == 1) {
            _rootMemberKept = std::find(_keep->begin(), _keep->end(), name) != _keep->end();
            if (!_rootMemberKept)
                return true;
        }
        _frames[_depth - 1].addKey(std::move(name));
        return true;
    }

    [[noreturn]] bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) {
        // nlohmann's own text quotes the input where it stopped, which may be part of a token:
        // only the position is kept. A number beyond a double's range is its error 406.
        if (e.id == 406)
            throw JsonParseError("JSON 数值超出范围");
        if (const auto *p = dynamic_cast<const Json::parse_error *>(&e))
            throw JsonParseError("JSON 解析失败，位置 " + std::to_string(p->byte));
        throw JsonParseError("JSON 解析失败");
    }

private:
    // Objects up to this many members look a repeated key up by a plain scan.
    static constexpr std::size_t scanMembers = 32;

    // One open list or object. Frames are kept for reuse by the next container at their depth,
    // so their buffers are allocated once per depth, not once per container.
    struct Frame {
        struct KeyHash {
            const std::vector<std::pair<std::string, Json>> *members;
            std::size_t operator()(std::size_t i) const { return std::hash<std::string_view>()((*members)[i].first); }
        };
        struct KeyEqual {
            const std::vector<std::pair<std::string, Json>> *members;
            bool operator()(std::size_t a, std::size_t b) const { return (*members)[a].first == (*members)[b].first; }
        };
        using KeyIndex = std::unordered_set<std::size_t, KeyHash, KeyEqual>;

        Frame() = default;
        Frame(const Frame &) = delete;
        Frame &operator=(const Frame &) = delete;

        bool isObject = false;
        std::vector<Json> items;
        std::vector<std::pair<std::string, Json>> members;
        std::size_t target = 0; // the member the next value goes to
        std::optional<KeyIndex> index;

        void addKey(std::string &&name) {
            target = members.size();
            members.emplace_back(std::move(name), Json());
            if (members.size() <= scanMembers) {
                for (std::size_t i = 0; i + 1 < members.size(); ++i)
                    if (members[i].first == members.back().first) {
                        members.pop_back();
                        target = i;
                        return;
                    }
                return;
            }
            if (!index) {
                index.emplace(members.size() * 2, KeyHash{&members}, KeyEqual{&members});
                for (std::size_t i = 0; i + 1 < members.size(); ++i)
                    index->insert(i);
            }
            const auto [found, added] = index->insert(target);
            if (!added) {
                members.pop_back();
                target = *found;
            }
        }

        void put(Json &&value) {
            if (isObject)
                members[target].second = std::move(value);
            else
                items.push_back(std::move(value));
        }

        Json close() {
            if (!isObject) {
                Json list(Json::value_t::array);
                list.get_ref<Json::array_t &>() = std::move(items);
                items = {};
                return list;
            }
            Json object(Json::value_t::object);
            auto &stored = object.get_ref<Json::object_t &>();
            stored.reserve(members.size());
            for (auto &[name, value] : members)
                stored.emplace_back(std::move(name), std::move(value));
            members.clear();
            index.reset();
            return object;
        }
    };

    // Whether a value starting now is passed over: inside one passed over already, or an item
    // of a filtered root that is not kept.
    bool _skipped() const { return _skipping > 0 || (_keep && _depth == 1 && !_rootMemberKept); }

    bool _value(Json &&value) {
        if (_skipped())
            return true;
        _place(std::move(value));
        return true;
    }

    bool _open(bool isObject) {
        if (_skipped()) {
            ++_skipping;
            return true;
        }
        if (_frames.size() == _depth)
            _frames.emplace_back();
        Frame &frame = _frames[_depth++];
        frame.isObject = isObject;
        return true;
    }

    bool _close() {
        if (_skipping > 0) {
            --_skipping;
            return true;
        }
        Json done = _frames[--_depth].close();
        _place(std::move(done));
        return true;
    }

    void _place(Json &&value) {
        if (_depth == 0)
            _root = std::move(value);
        else
            _frames[_depth - 1].put(std::move(value));
    }

    const std::vector<std::string> *_keep;
    std::deque<Frame> _frames; // a deque: a frame's hash refers to its members by address
    std::size_t _depth = 0;    // frames in use
    std::size_t _skipping = 0; // depth inside a value passed over
    bool _rootMemberKept = false;
    Json _root;
};

Json parseChecked(const QByteArray &utf8, const std::vector<std::string> *keep) {
    checkDepth(utf8);
    OrderedBuilder builder(keep);
    Json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &builder);
    return builder.take();
}

} // namespace

Json parse(const QByteArray &utf8) { return parseChecked(utf8, nullptr); }

Json parseKeepingMembers(const QByteArray &utf8, std::initializer_list<const char *> keep) {
    const std::vector<std::string> kept(keep.begin(), keep.end());
    return parseChecked(utf8, &kept);
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

QString parseFailureText(const JsonParseError &error) {
    if (error.reason() == JsonParseError::Reason::tooDeep)
        return QStringLiteral("服务器返回的数据嵌套过深（超过 %1 层），无法读取").arg(maxDepth);
    return toQString(error.what());
}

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
