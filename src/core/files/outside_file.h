#pragma once

// The one reading of a file the program did not write itself: a file the user picked (an import,
// a comparison) or a file found in the backup folder. What such a path names is not trusted: it
// may be a named pipe that never ends, a device, a folder, a link to /dev/zero or a file of many
// gigabytes. Its kind and size are checked on the opened file before a byte is read, and the
// reading stops at the bound and at a deadline, so no such file can hang a reader or fill memory.

#include <QByteArray>
#include <QString>

namespace OutsideFile {

// The largest file read. A data file or backup of this shop's books is a few megabytes even after
// years of records; 256 MiB leaves room for any real one while a file that would take gigabytes of
// memory to decode (the decoded JSON is several times the text) is refused before it is read.
inline constexpr qint64 maxBytes = qint64(256) * 1024 * 1024;

// The time a whole reading may take: 256 MiB read in well under a minute even from a slow USB
// stick; a network folder that stops answering ends the reading with words instead of forever.
inline constexpr int readSeconds = 120;

// The bytes of the regular file at `path` (links followed to what they name). Throws ApiError
// with the cause in the user's words: "文件不存在：<path>", "文件夹不能作为数据文件：<path>",
// "不是普通文件，无法读取：<path>", "文件过大（超过 256 MB），无法读取：<path>", no permission,
// a failed or too slow reading.
QByteArray read(const QString &path);

} // namespace OutsideFile
