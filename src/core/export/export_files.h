#pragma once

#include "utils/json_utils.h"

#include <QByteArray>
#include <QString>

#include <utility>

// File names and files of the exports: names made safe for every file system before any path is
// built, written to the application's temporary folder first and copied to where the user saves
// them.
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

    // A temporary file of an export, removed (with its folder) when this object goes, that is
    // once the export has saved a copy or failed. Move-only. It converts to its path only as a
    // named object: a temporary would remove the file before the path is used.
    class TempFile {
    public:
        TempFile(QString path, QString folder) : _path(std::move(path)), _folder(std::move(folder)) {}
        TempFile(TempFile &&other) noexcept;
        TempFile &operator=(TempFile &&) = delete;
        TempFile(const TempFile &) = delete;
        ~TempFile();

        const QString &path() const { return _path; }
        operator QString() const & { return _path; }
        operator QString() const && = delete;
        // The path, with the file left in place: an application it is handed to may open it after
        // the hand-over returns. The start-up clean-up removes it.
        QString keep() {
            _keep = true;
            return _path;
        }

    private:
        QString _path;
        QString _folder;
        bool _keep = false;
    };

    // The application's own temporary folder, inside its per-user data folder. Never the shared
    // temporary folder, where other local users could read the files or plant links at their
    // names.
    static QString tempDir();

    // Writes the bytes to a new file of that name in a new folder of its own inside `dir` (made
    // with owner-only permissions when missing). The file is created exclusively, never opening
    // a path that exists, link or file, and only its owner may read or write it. Throws ApiError
    // when the name is not a plain file name, the folder is not the user's own, or the write fails.
    static TempFile writeTempFile(const QString &dir, const QString &fileName, const QByteArray &bytes);
    // The text as UTF-8 without a byte-order mark, line ends as they stand.
    static TempFile writeTempText(const QString &dir, const QString &fileName, const QString &text);
    // The bytes of a CSV file written for the user: the UTF-8 byte-order mark (without it a
    // spreadsheet on a Chinese Windows PC reads the file as GBK and garbles every Chinese text),
    // then the text in its spreadsheet-safe form (CsvWriter::spreadsheetSafe) as UTF-8, line ends
    // as they stand.
    static QByteArray csvFileBytes(const QString &csvText);

    // Removes whatever the temporary folder holds: files of exports that a program that died
    // left behind, and shared files kept for their receiving application. Run at start-up.
    static void removeTempFiles(const QString &dir = tempDir());

    // Copies a file to the chosen path. What was there is replaced only once the copy is
    // complete. Throws ApiError with the reason when it fails.
    static void copyFile(const QString &from, const QString &to);
};
