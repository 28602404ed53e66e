#include "backup/backup_data_text.h"

#include "files/outside_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace BackupDataText {

namespace {

// The position just past the JSON string starting at `at` (its opening quote); none when the
// text ends inside it.
std::optional<size_t> pastString(std::string_view text, size_t at) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::nullopt;
}

// The position just past the object starting at `at` (its opening brace); none when the text
// ends inside it.
std::optional<size_t> pastObject(std::string_view text, size_t at) {
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const auto end = pastString(text, i);
            if (!end)
                return std::nullopt;
            i = *end - 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return std::nullopt;
}

// Where the data section of `text` starts when the file is laid out as this program writes it:
// '{', the header's key, ':', the header object, ',"data":'; none for any other layout. The
// header is walked token by token, so that a header text holding ',"data":' cannot mislead.
std::optional<size_t> dataStart(std::string_view text) {
    if (text.size() < 2 || text.front() != '{' || text[1] != '"' || text.back() != '}')
        return std::nullopt;
    const auto pastKey = pastString(text, 1);
    if (!pastKey || *pastKey + 1 >= text.size() || text[*pastKey] != ':' || text[*pastKey + 1] != '{')
        return std::nullopt;
    const auto pastHeader = pastObject(text, *pastKey + 1);
    constexpr std::string_view dataKey = R"(,"data":)";
    if (!pastHeader || text.substr(*pastHeader, dataKey.size()) != dataKey)
        return std::nullopt;
    return *pastHeader + dataKey.size();
}

bool decodedHolds(const QByteArray &bytes, const QByteArray &dataText) {
    try {
        const Json root = JsonUtils::parse(bytes);
        const auto stored = root.is_object() ? root.find("data") : root.end();
        return stored != root.end() && JsonUtils::dumpUtf8(*stored) == dataText;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QByteArray encode(const Json &data) { return JsonUtils::dumpUtf8(data); }

QByteArray fileText(const char *headerKey, const Json &header, const QByteArray &dataText) {
    const QByteArray key = JsonUtils::dumpUtf8(Json(headerKey));
    const QByteArray head = JsonUtils::dumpUtf8(header);
    QByteArray text;
    text.reserve(key.size() + head.size() + dataText.size() + 10);
    text.append('{').append(key).append(':').append(head).append(R"(,"data":)").append(dataText).append('}');
    return text;
}

namespace {

// A backup file's text, mapped in place where the system allows it, else read.
class FileText {
public:
    // Anything but a regular file of a backup's size holds no backup: a pipe put in its place is
    // not opened (opening it would wait for a writer), a huge file not mapped.
    explicit FileText(const QString &path) : _file(path) {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > OutsideFile::maxBytes || !_file.open(QIODevice::ReadOnly))
            return;
        // Mapped rather than read: an unchanged file of many megabytes is compared in place.
        const qint64 size = _file.size();
        if (uchar *mapped = size > 0 ? _file.map(0, size) : nullptr) {
            _text = std::string_view(reinterpret_cast<const char *>(mapped), size_t(size));
            _ok = true;
            return;
        }
        _read = _file.readAll();
        _ok = _read.size() == size;
        _text = std::string_view(_read.constData(), size_t(_read.size()));
    }
    bool ok() const { return _ok; }
    std::string_view text() const { return _text; }

private:
    QFile _file;
    QByteArray _read;
    std::string_view _text;
    bool _ok = false;
};

// The data section of a file laid out as this program writes it; none for another layout.
std::optional<std::string_view> dataSection(std::string_view text) {
    const std::optional<size_t> start = dataStart(text);
    if (!start)
        return std::nullopt;
    return text.substr(*start, text.size() - *start - 1);
}

// The digest is on the path of every run that compares by it, so a large section is hashed in
// pieces of a fixed size on several threads, and the pieces' digests are hashed after its length.
// Fixed pieces: the same text gives the same digest on any machine, and texts that differ in
// any byte or in length never share one.
QByteArray digestOf(std::string_view text) {
    constexpr size_t kPiece = size_t(2) << 20;
    const size_t pieces = std::max<size_t>(1, (text.size() + kPiece - 1) / kPiece);
    std::vector<QByteArray> digests(pieces);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < pieces; i = next++) {
            const std::string_view piece = text.substr(std::min(text.size(), i * kPiece), kPiece);
            digests[i] = QCryptographicHash::hash(QByteArrayView(piece.data(), qsizetype(piece.size())),
                                                  QCryptographicHash::Blake2b_256);
        }
    };
    // Threads of their own, not the background pool: the caller is one of the pool's threads,
    // and waiting there for more of the pool's work can wait for ever on a small machine.
    const size_t helpers = std::min<size_t>(pieces, std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t t = 0; t < helpers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            break; // no thread to be had: the pieces left are hashed here
        }
    }
    work();
    for (std::thread &t : threads)
        t.join();
    QCryptographicHash all(QCryptographicHash::Blake2b_256);
    all.addData(QByteArray::number(qulonglong(text.size())) + ':');
    for (const QByteArray &d : digests)
        all.addData(d);
    return all.result();
}

} // namespace

bool fileHolds(const QString &path, const QByteArray &dataText) {
    const FileText file(path);
    if (!file.ok())
        return false;
    const std::optional<std::string_view> data = dataSection(file.text());
    if (!data)
        return decodedHolds(QByteArray(file.text().data(), qsizetype(file.text().size())), dataText);
    return data->size() == size_t(dataText.size()) && std::memcmp(data->data(), dataText.constData(), data->size()) == 0;
}

QByteArray digest(const QByteArray &dataText) { return digestOf(std::string_view(dataText.constData(), size_t(dataText.size()))); }

std::optional<QByteArray> fileDigest(const QString &path) {
    const FileText file(path);
    if (!file.ok())
        return std::nullopt;
    const std::optional<std::string_view> data = dataSection(file.text());
    if (!data)
        return std::nullopt;
    return digestOf(*data);
}

std::optional<SectionDigest> textDigest(QByteArrayView fileText) {
    const std::optional<std::string_view> data = dataSection(std::string_view(fileText.data(), size_t(fileText.size())));
    if (!data)
        return std::nullopt;
    return SectionDigest{digestOf(*data), qint64(data->size())};
}

std::optional<SectionDigest> fileSectionDigest(const QString &path) {
    const FileText file(path);
    if (!file.ok())
        return std::nullopt;
    return textDigest(QByteArrayView(file.text().data(), qsizetype(file.text().size())));
}

} // namespace BackupDataText
