#pragma once

// The settings' and conversations' files in the INI form QSettings reads and writes, so that a
// file written by an earlier version, or by this one for an earlier one, reads the same either way.
// QSettings reads them; the text is made here, so that the program's own atomic writer writes it
// (QSettings' own save reports "no error" for a file a full disk left empty).
//
// Every value is text: that is all the preferences store.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace IniFile {

// The keys and values of the file at `path`, as QSettings reads them; none for a missing file.
QMap<QString, QString> read(const QString &path);

// The file's text for `values`: every key in the general section ("a/b" as QSettings writes a
// key of a group there), every value quoted and escaped, UTF-8.
QByteArray text(const QMap<QString, QString> &values);

} // namespace IniFile
