/*
 * Builds the pinyin text that names sort by, picks an index letter from it and compares date
 * texts. A name is walked character by character: ASCII letters and digits are lower-cased on the
 * spot, and the rest goes through a per-thread converter that remembers each reading it has worked
 * out. Those converters are cloned from one pair of ICU transliterators made on first use. If
 * either cannot be made, characters stand for themselves, in lower case.
 */
#include "books/entity_sort.h"

#include "utils/dates/iso_date_time.h"

#include <QDebug>
#include <QHash>

#include <memory>
#include <mutex>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace {

// Han characters that have a pinyin reading here: the CJK Unified Ideographs up to U+9FA5 and
// the ideographic zero.
bool hasPinyinRange(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FA5) || c == 0x3007;
}

bool isAsciiAlnum(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Pinyin without tones, ü written v: the diaeresis has to become v before the marks go.
const char16_t *const kPinyinRules = u"::Han-Latin; ::NFD; u\\u0308 > v; U\\u0308 > V; "
                                     u"::[:Nonspacing Mark:] Remove; ::NFC;";

// The transliterators are costly to build: made once per process, cloned once per thread
// (an ICU transliterator must not be used by two threads at once).
struct Transliterators {
    std::unique_ptr<icu::Transliterator> simplified;
    std::unique_ptr<icu::Transliterator> pinyin;

    // With only one of the two made, no conversion is attempted.
    bool ok() const { return simplified && pinyin; }
};

// A failed creation is logged and leaves that pointer null for the rest of the process; it is not
// tried again.
const Transliterators &prototypes() {
    static const Transliterators instance = [] {
        Transliterators t;
        UErrorCode status = U_ZERO_ERROR;
        t.simplified.reset(icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            qInfo() << "繁简转换器创建失败:" << u_errorName(status);
            t.simplified.reset();
        }
        // ICU calls do nothing when handed a status that already holds a failure, so it is cleared
        // before the second creation.
        status = U_ZERO_ERROR;
        UParseError parseError;
        t.pinyin.reset(icu::Transliterator::createFromRules("ValdrinPinyin", icu::UnicodeString(kPinyinRules),
                                                            UTRANS_FORWARD, parseError, status));
        if (U_FAILURE(status)) {
            qInfo() << "拼音转换器创建失败:" << u_errorName(status);
            t.pinyin.reset();
        }
        return t;
    }();
    return instance;
}

class PinyinConverter {
public:
    PinyinConverter() {
        // Static, so the converters of all threads share one mutex and no two clone the prototypes
        // at once.
        static std::mutex cloning;
        const std::lock_guard lock(cloning);
        const Transliterators &proto = prototypes();
        if (proto.ok()) {
            _t.simplified.reset(proto.simplified->clone());
            _t.pinyin.reset(proto.pinyin->clone());
        }
    }

    static PinyinConverter &forThisThread() {
        thread_local PinyinConverter converter;
        return converter;
    }

    // The lower-case reading of one character, or the character itself in lower case when it
    // has none.
    const QString &convert(char32_t c) {
        auto it = _cache.constFind(c);
        if (it == _cache.constEnd())
            it = _cache.insert(c, _convertUncached(c).toLower());
        // The reference points into the cache and may not survive the next insert, so the caller
        // appends it before converting another character.
        return *it;
    }

private:
    QString _convertUncached(char32_t c) const {
        const QString original = QString::fromUcs4(&c, 1);
        if (!_t.ok())
            return original;
        icu::UnicodeString text(static_cast<UChar32>(c));
        _t.simplified->transliterate(text);
        // The range test looks at the simplified form. What falls outside it, such as a space or
        // "é", comes back as it was, accent included.
        if (text.countChar32() != 1 || !hasPinyinRange(static_cast<char32_t>(text.char32At(0))))
            return original;
        const icu::UnicodeString han = text;
        _t.pinyin->transliterate(text);
        // Unchanged text means there is no reading, and the original is returned, not its
        // simplified form.
        if (text == han)
            return original;
        return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
    }

    Transliterators _t;
    QHash<char32_t, QString> _cache;
};

} // namespace

namespace EntitySort {

QString buildPinyinSortKey(const QString &name) {
    QString key;
    key.reserve(name.size() * 4);
    PinyinConverter *converter = nullptr;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        // A surrogate pair is one character, so its low half is skipped here; a lone half goes on
        // as its own code unit.
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        if (isAsciiAlnum(c)) {
            key += QChar(static_cast<char16_t>(c)).toLower();
            continue;
        }
        // Fetched on first need: a name such as "A100" never sets up a converter.
        if (!converter)
            converter = &PinyinConverter::forThisThread();
        key += converter->convert(c);
    }
    return key;
}

QString getEntityIndexLetter(const QString &name) {
    // A leading space would become the key's first character and turn the letter into "#".
    const QString trimmed = name.trimmed();
    return indexLetterOfKey(buildPinyinSortKey(trimmed));
}

QString indexLetterOfKey(const QString &trimmedKey) {
    if (trimmedKey.isEmpty())
        return QStringLiteral("#");
    const QChar first = trimmedKey.front().toUpper();
    if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        return QString(first);
    return QStringLiteral("#");
}

namespace {
qint64 instantOf(const QString &text) {
    const auto parsed = IsoDateTime::parse(text);
    return parsed ? parsed->toMicrosecondsSinceEpoch() : 0;
}
} // namespace

int compareDateString(const QString &a, const QString &b, bool ascending) {
    const qint64 left = instantOf(a);
    const qint64 right = instantOf(b);
    // Compared, not subtracted: a 64-bit difference could overflow or lose its sign when narrowed
    // to int.
    const int order = left < right ? -1 : (left > right ? 1 : 0);
    return ascending ? order : -order;
}

QDateTime _tryParseDate(const QString &text) {
    const auto parsed = IsoDateTime::parse(text);
    return parsed ? parsed->toDateTime() : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

} // namespace EntitySort
