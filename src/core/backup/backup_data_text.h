#pragma once

// The "data" section of a backup as text: encoded once per run, then both compared with the
// newest backup and, when the books differ from it, written into the new file. Comparing texts
// rather than decoded trees spares a run over unchanged books the decoding of the newest file
// (a tree of every record) and the encoding of both sides again.

#include "utils/json_utils.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace BackupDataText {

// The compact text of `data`, as the file holds it.
QByteArray encode(const Json &data);

// The file's text from its header and a data section encoded by `encode`: the same bytes as
// WorkspaceDataFile::encode(headerKey, header, data).
QByteArray fileText(const char *headerKey, const Json &header, const QByteArray &dataText);

// Whether the file at `path` holds `dataText` as its "data" section. A file in the layout this
// program writes ({header key: header object, "data": ...}, compact) is compared byte by byte
// (its size first) without decoding it; a file in any other layout is decoded and its "data"
// compared as the compact text of its values, as before. A file that cannot be read or
// decoded, or has no "data", does not hold it.
bool fileHolds(const QString &path, const QByteArray &dataText);

// A digest of a data section's text, short enough to keep with a backup's note (BackupFileNote).
QByteArray digest(const QByteArray &dataText);

// The digest of the data section of the file at `path`, when the file is laid out as this
// program writes it; none for any other layout, or a file that cannot be read. Equal to
// `digest(dataText)` exactly when the file holds `dataText` as its data section.
std::optional<QByteArray> fileDigest(const QString &path);

// The digest and the length of the data section of a file's whole text, as `fileDigest` gives
// them for a file of that text: none for text not laid out as this program writes it.
struct SectionDigest {
    QByteArray digest;
    qint64 length = 0;
};
std::optional<SectionDigest> textDigest(QByteArrayView fileText);
// `textDigest` of the file at `path`; none as for `fileDigest`.
std::optional<SectionDigest> fileSectionDigest(const QString &path);

} // namespace BackupDataText
