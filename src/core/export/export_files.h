#pragma once

#include "utils/json_utils.h"

#include <QByteArray>
#include <QString>

// File names and files of the exports: names made safe for every file system before any path is
// built, written to the temporary folder first and copied to where the user saves them.
class ExportFiles {
public:
    // Trims the text, replaces each of < > : " / \ | ? * and each control character by "_", drops
    // the dots and blanks at the end, takes the fallback when nothing is left, and appends "_file"
    // to a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9).
    static QString sanitizeFileNamePart(const QString &text, const QString &fallback = QStringLiteral("export"));

    // A caller's data-file name: stem and extension (after the last ".", when that dot is neither
    // first nor last; else the extension "json"), each cleaned.
    static QString sanitizeFileNameWithExtension(const QString &fileName);

    // The cleaned base name, "_", the local date-time stamp yyyyMMdd_HHmmss, ".", the extension.
    static QString generateFileName(const QString &baseName, const QString &extension = QStringLiteral("csv"),
                                    const Clock &clock = systemClock());

    // The platform's temporary folder.
    static QString tempDir();

    // Writes the bytes to the file of that name in the folder, replacing any file of that name.
    // Returns its path. Throws ApiError when the name is not a plain file name or the write fails.
    static QString writeTempFile(const QString &dir, const QString &fileName, const QByteArray &bytes);
    // The text as UTF-8 without a byte-order mark, line ends as they stand.
    static QString writeTempText(const QString &dir, const QString &fileName, const QString &text);

    // Copies a file to the chosen path. What was there is replaced only once the copy is
    // complete. Throws ApiError with the reason when it fails.
    static void copyFile(const QString &from, const QString &to);
};
