#pragma once

// The one JSON type of the code, and the small helpers every model reader uses.
//
// `Json` keeps the key order in which keys were written or read: request bodies, audit-log
// data and data files fix their key order, so QJsonObject (which sorts) is not used for them.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// A JSON value of the wrong type where a model expects another. It is not an ApiError: the
// operation that reads the model turns it into its own failure text.
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number that no arithmetic of the books can make where a model reads an amount, a quantity
// or stock: not finite, or beyond ±kLargestHeldNumber (utils/book_number.h).
class JsonRangeError : public JsonTypeError {
public:
    using JsonTypeError::JsonTypeError;
};

// The typed bounds of a figure of the books: what a user may type stops at 10^12, and a nonzero
// magnitude below 10^-12 is no quantity anybody types. They bound typing only.
inline constexpr double kLargestBookNumber = 1e12;
inline constexpr double kSmallestBookNumber = 1e-12;
// The held bound: what the books can hold, far above the typed one. A server's sums of typed
// figures pass 10^12 (a stock of 2e12 is read), and money still counts in whole cents within
// 64 bits up to here (qRound64(1e15 * 100)); beyond it no arithmetic of typed figures reaches.
inline constexpr double kLargestHeldNumber = 1e15;

// Text that is not JSON this code reads: bad syntax or bytes, a number beyond the range of a
// double ("1e400"), or nesting deeper than `JsonUtils::maxDepth`. The one failure of parsing.
class JsonParseError : public std::runtime_error {
public:
    // `endedEarly`: the text stopped inside a value, as an answer cut off in transit does.
    enum class Reason { invalid, tooDeep, endedEarly };
    explicit JsonParseError(const std::string &what, Reason reason = Reason::invalid)
        : std::runtime_error(what), _reason(reason) {}
    Reason reason() const { return _reason; }

private:
    Reason _reason;
};

namespace JsonUtils {

// The deepest nesting of lists and objects that is read. Copying and comparing a value recurse
// once per level, so a hostile answer nested 100,000 levels deep would overflow the stack; real
// bodies and data files stay within a handful of levels.
constexpr int maxDepth = 512;

std::string toStd(const QString &text);
QString toQString(const std::string &text);

// Parses UTF-8 JSON text, keeping key order. Throws JsonParseError, and nothing else, on text
// it cannot read; its text names the position, never the input. A key repeated within one
// object keeps its first place and takes its last value. The work grows linearly with the
// text, however many members one object has: every answer and file is read through here.
Json parse(const QByteArray &utf8);
Json parse(const QString &text);
// Reads the whole text as `parse` does, failing alike, but keeps of a root object only the
// members named in `keep`: for a few header members of a large file, without building the rest.
// Other members are left out; a root list comes back empty.
Json parseKeepingMembers(const QByteArray &utf8, std::initializer_list<const char *> keep);
// What a user reads for a JsonParseError of a server's answer: the nesting limit in words, or
// the error's own text (position or number range).
QString parseFailureText(const JsonParseError &error);
// Compact text without blanks, keys in their order.
QString dump(const Json &value);
QByteArray dumpUtf8(const Json &value);

// The first key of `keys` that is present and not null, or nullptr.
const Json *find(const Json &object, std::initializer_list<const char *> keys);
// The text at that key; "" when there is none or it holds another type.
QString textAt(const Json &object, std::initializer_list<const char *> keys);

// A JSON integer as the signed integer type I, or std::nullopt for a value of another type or
// one outside I's range. Never a blind conversion: 18446744073709551615 does not wrap to -1.
// A real with no fraction counts as the integer it names (files written by other tools hold
// ids as 7.0); 7.5 is no integer.
template <typename I>
std::optional<I> integerValue(const Json &value) {
    static_assert(std::is_signed_v<I> && std::is_integral_v<I>);
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Both bounds are powers of two, so exact as doubles.
        constexpr double low = double(std::numeric_limits<I>::min());
        constexpr double high = -low;
        if (!(d >= low && d < high) || std::trunc(d) != d)
            return std::nullopt;
        return I(d);
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return std::in_range<I>(u) ? std::optional<I>(I(u)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        return std::in_range<I>(i) ? std::optional<I>(I(i)) : std::nullopt;
    }
    return std::nullopt;
}

// Readers of "key A, else key B". Absent or null gives std::nullopt; a value of another type
// throws JsonTypeError. Integers accept JSON integers and reals without a fraction within the
// result's range (a count or id beyond it, or 7.5, is as unreadable as a text); reals accept
// any JSON number.
std::optional<QString> optString(const Json &object, std::initializer_list<const char *> keys);
std::optional<qint64> optInt(const Json &object, std::initializer_list<const char *> keys);
// The same for a field held in an `int` (page numbers and sizes, small counts).
std::optional<int> optInt32(const Json &object, std::initializer_list<const char *> keys);
std::optional<double> optDouble(const Json &object, std::initializer_list<const char *> keys);
// A figure of the books (amount, discount, quantity, stock, total): as optDouble, and a number
// the books cannot hold (isHeldNumber) throws JsonRangeError.
std::optional<double> optBookNumber(const Json &object, std::initializer_list<const char *> keys);
// For a map of counts whose members may each be left out (then 0): throws JsonTypeError ("<what>
// 没有任何记录数") when `object` is no object or holds none of `keys` as a number. Such an answer
// is no count at all; read as one it would say there are no records.
void requireSomeNumber(const Json &object, const QList<std::string> &keys, const char *what);
std::optional<bool> optBool(const Json &object, std::initializer_list<const char *> keys);
// A JSON object (audit data, a change map), as it stands.
std::optional<Json> optObject(const Json &object, std::initializer_list<const char *> keys);
// The same, failing with JsonTypeError when the value is absent.
QString reqString(const Json &object, std::initializer_list<const char *> keys);
qint64 reqInt(const Json &object, std::initializer_list<const char *> keys);
double reqDouble(const Json &object, std::initializer_list<const char *> keys);
// A list member of an answer: missing, null or of another type throws JsonTypeError. A list
// that is not there is no empty list: taken as one it would show empty books.
const Json &reqList(const Json &object, std::initializer_list<const char *> keys);

// The text form of any JSON value, as messages show it: a text as it stands, a whole real
// with ".0", a list as "[a, b]", an object as "{k: v}", null as "null".
QString textForm(const Json &value);

// The shortest text that reads back as the same double, with ".0" for whole numbers and
// never an exponent: 3 -> "3.0", 5.5 -> "5.5", 1000000 -> "1000000.0".
QString realText(double value);

} // namespace JsonUtils

// The clock, injectable so tests can fix "now".
using Clock = std::function<std::chrono::system_clock::time_point()>;
Clock systemClock();

namespace TimeText {
// Local time in ISO-8601 form without a zone, milliseconds always, microseconds only when
// they are not zero: "2024-03-05T14:07:09.120" or "2024-03-05T14:07:09.120457".
QString localIso(std::chrono::system_clock::time_point when);
// Audit-log form "2024-03-05 14:07:09" (local time).
QString audit(std::chrono::system_clock::time_point when);
// Record date form "2024-03-05" (local time).
QString date(std::chrono::system_clock::time_point when);
} // namespace TimeText
