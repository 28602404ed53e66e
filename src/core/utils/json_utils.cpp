#include "utils/json_utils.h"

#include "utils/book_number.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <charconv>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>
#include <cmath>
#include <cstdint>
#include <string>

namespace JsonUtils {

std::string toStd(const QString &text) { return text.toUtf8().toStdString(); }

QString toQString(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

namespace {

// One walk over the text before it is parsed. It refuses text nested deeper than maxDepth before
// the parser builds a value that deep, and counts the items of every list and object in the order
// they open, so that each container's storage is reserved once at its full size: growing storage
// would move a million members several times over, and the storage of an object (whose keys are
// `const`) copies its members instead of moving them. Brackets inside strings do not count. The
// parser itself judges whether the text is well formed; for text that is not, a count only sizes
// storage that the failing parse never fills, and the builder reserves no more than a well-formed
// text of that length could fill.
std::vector<std::uint32_t> scanContainers(const QByteArray &utf8) {
    std::vector<std::uint32_t> sizes;
    std::vector<std::size_t> open; // the open containers' places in `sizes`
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
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            break;
        case ']':
        case '}':
            --depth;
            if (!open.empty())
                open.pop_back();
            break;
        case ',':
            if (!open.empty())
                ++sizes[open.back()];
            break;
        default:
            // The first item of a container; each comma after it adds one.
            if (!open.empty() && sizes[open.back()] == 0)
                sizes[open.back()] = 1;
            if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > maxDepth)
                    throw JsonParseError("JSON 嵌套超过 " + std::to_string(maxDepth) + " 层",
                                         JsonParseError::Reason::tooDeep);
                open.push_back(sizes.size());
                sizes.push_back(0);
            }
        }
    }
    return sizes;
}

// Builds the parsed value from nlohmann's parse events. nlohmann's own builder inserts each
// member of an `ordered_json` object by searching the members before it, which is quadratic in
// the member count (a million keys took minutes); this one appends members and finds a repeated
// key through a hash of the open object's keys. A repeated key keeps its first place and takes
// its last value, as nlohmann's builder does.
class OrderedBuilder {
public:
    // `sizes`: the item counts of `scanContainers`. `keep`, when given, names the members of a
    // root object that are built; other members and the items of a root list are read (the text
    // must still be JSON) and passed over.
    OrderedBuilder(std::vector<std::uint32_t> sizes, std::size_t textBytes, const std::vector<std::string> *keep)
        : _sizes(std::move(sizes)), _textBytes(textBytes), _keep(keep) {}

    Json take() { return std::move(_root); }

    bool null() { return _value(Json()); }
    bool boolean(bool v) { return _value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return _value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return _value(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t &) { return _value(Json(v)); }
    bool string(Json::string_t &v) { return _value(Json(std::move(v))); }
    bool binary(Json::binary_t &v) { return _value(Json::binary(v)); }

    bool start_object(std::size_t) { return _open(Json::value_t::object); }
    bool start_array(std::size_t) { return _open(Json::value_t::array); }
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
        if (const auto *p = dynamic_cast<const Json::parse_error *>(&e)) {
            // nlohmann counts the end of the input as one byte past the text.
            const auto reason = p->byte > _textBytes ? JsonParseError::Reason::endedEarly : JsonParseError::Reason::invalid;
            throw JsonParseError("JSON 解析失败，位置 " + std::to_string(p->byte), reason);
        }
        throw JsonParseError("JSON 解析失败");
    }

private:
    // Objects up to this many members look a repeated key up by a plain scan.
    static constexpr std::size_t scanMembers = 32;

    // An object's members as the list they are stored in (the map's own [] takes keys).
    using Members = Json::object_t::Container;

    // Open addressing over an object's member positions, each slot keeping part of its key's
    // hash. Built only once an object passes `scanMembers`, at the size the object will have, so
    // it grows only for text that is not JSON. Positions are 32 bits: an object of 2^32 members
    // would take a text of 20 GB.
    class KeyIndex {
    public:
        bool isBuilt() const { return !_slots.empty(); }
        void build(const Members &members, std::size_t expected) {
            _rebuild(members, std::max<std::size_t>(64, std::bit_ceil(expected * 2)));
        }
        void clear() { _slots = {}, _used = 0; }

        // The position of a member before `position` with the same key, else `position` after
        // recording it.
        std::size_t findOrAdd(const Members &members, std::size_t position) {
            if ((_used + 1) * 2 > _slots.size())
                _rebuild(members, _slots.size() * 2);
            return _findOrAdd(members, position);
        }

    private:
        struct Slot {
            std::uint32_t tag = 0;      // the hash's high half, to compare keys rarely
            std::uint32_t position = 0; // the member's position + 1; 0: free
        };
        std::vector<Slot> _slots;
        std::size_t _used = 0;

        std::size_t _findOrAdd(const Members &members, std::size_t position) {
            const std::string &name = members[position].first;
            const std::size_t hash = std::hash<std::string_view>()(name);
            const auto tag = std::uint32_t(hash >> 32);
            const std::size_t mask = _slots.size() - 1;
            for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
                Slot &slot = _slots[i];
                if (slot.position == 0) {
                    slot = {tag, std::uint32_t(position + 1)};
                    ++_used;
                    return position;
                }
                if (slot.tag == tag && members[slot.position - 1].first == name)
                    return slot.position - 1;
            }
        }

        // Indexes the members before the last one, which are all different, in `size` slots.
        void _rebuild(const Members &members, std::size_t size) {
            _slots.assign(size, Slot());
            _used = 0;
            for (std::size_t i = 0; i + 1 < members.size(); ++i)
                _findOrAdd(members, i);
        }
    };

    // One open list or object, built in place.
    struct Frame {
        Json value;
        Members *members = nullptr;
        Json::array_t *items = nullptr;
        std::size_t expected = 0; // the item count found by the scan
        std::size_t target = 0;   // the member the next value goes to
        KeyIndex index;

        void start(Json::value_t type, std::size_t count) {
            value = Json(type);
            expected = count;
            members = nullptr;
            items = nullptr;
            if (type == Json::value_t::object) {
                members = &static_cast<Members &>(value.get_ref<Json::object_t &>());
                members->reserve(count);
            } else {
                items = &value.get_ref<Json::array_t &>();
                items->reserve(count);
            }
        }

        void addKey(std::string &&name) {
            target = members->size();
            members->emplace_back(std::move(name), Json());
            if (members->size() <= scanMembers) {
                for (std::size_t i = 0; i < target; ++i)
                    if ((*members)[i].first == (*members)[target].first) {
                        members->pop_back();
                        target = i;
                        return;
                    }
                return;
            }
            if (!index.isBuilt())
                index.build(*members, expected);
            const std::size_t found = index.findOrAdd(*members, target);
            if (found != target) {
                members->pop_back();
                target = found;
            }
        }

        void put(Json &&v) {
            if (members)
                (*members)[target].second = std::move(v);
            else
                items->push_back(std::move(v));
        }

        Json finish() {
            index.clear();
            members = nullptr;
            items = nullptr;
            return std::move(value);
        }
    };

    // Whether a value starting now is passed over: inside one passed over already, or an item
    // of a filtered root that is not kept.
    bool _skipped() const { return _skipping > 0 || (_keep && _depth == 1 && !_rootMemberKept); }

    bool _value(Json &&value) {
        if (!_skipped())
            _place(std::move(value));
        return true;
    }

    bool _open(Json::value_t type) {
        // Every container takes its count, built or not: the counts are in opening order.
        // A list item takes at least two bytes ("0,"), an object member five ("\"\":0,").
        const std::size_t most = _textBytes / (type == Json::value_t::object ? 5 : 2);
        const std::size_t count = std::min<std::size_t>(_next < _sizes.size() ? _sizes[_next] : 0, most);
        ++_next;
        if (_skipped()) {
            ++_skipping;
            return true;
        }
        if (_frames.size() == _depth)
            _frames.emplace_back();
        _frames[_depth++].start(type, count);
        return true;
    }

    bool _close() {
        if (_skipping > 0) {
            --_skipping;
            return true;
        }
        _place(_frames[--_depth].finish());
        return true;
    }

    void _place(Json &&value) {
        if (_depth == 0)
            _root = std::move(value);
        else
            _frames[_depth - 1].put(std::move(value));
    }

    std::vector<std::uint32_t> _sizes;
    std::size_t _next = 0; // the count of the next container to open
    std::size_t _textBytes;
    const std::vector<std::string> *_keep;
    std::deque<Frame> _frames; // kept for the next container at their depth
    std::size_t _depth = 0;    // frames in use
    std::size_t _skipping = 0; // depth inside a value passed over
    bool _rootMemberKept = false;
    Json _root;
};

Json parseChecked(const QByteArray &utf8, const std::vector<std::string> *keep) {
    OrderedBuilder builder(scanContainers(utf8), std::size_t(utf8.size()), keep);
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
    if (!v->is_number())
        typeError(keys, "int");
    if (v->is_number_float() && std::trunc(v->get<double>()) != v->get<double>())
        throw JsonTypeError(std::string("字段 ") + *keys.begin() + " 的值 " + toStd(realText(v->get<double>())) +
                            " 不是整数");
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

void requireSomeNumber(const Json &object, const QList<std::string> &keys, const char *what) {
    const bool any = object.is_object() && std::ranges::any_of(keys, [&](const std::string &key) {
                         const auto it = object.find(key);
                         return it != object.end() && it->is_number();
                     });
    if (!any)
        throw JsonTypeError(QStringLiteral("%1没有任何记录数").arg(QString::fromUtf8(what)).toStdString());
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

std::optional<double> optBookNumber(const Json &object, std::initializer_list<const char *> keys) {
    const std::optional<double> value = optDouble(object, keys);
    if (!value)
        return value;
    return requireHeldNumber(*value, *keys.begin());
}

const Json &reqList(const Json &object, std::initializer_list<const char *> keys) {
    if (!object.is_object())
        throw JsonTypeError("数据不是 JSON 对象");
    const Json *v = find(object, keys);
    if (!v)
        missing(keys);
    if (!v->is_array())
        typeError(keys, "list");
    return *v;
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
