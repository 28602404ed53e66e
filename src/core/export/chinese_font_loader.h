#pragma once

#include "utils/background_work.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A font ready for drawing. A font made from bytes stays registered with the font database for
// as long as this object or a copy of it lives.
class LoadedFont {
public:
    LoadedFont() = default;
    explicit LoadedFont(QFont font, int applicationFontId = -1);

    const QFont &font() const { return _font; }

private:
    QFont _font;
    std::shared_ptr<void> _registration;
};

// Where a font download stands, for whoever shows it.
struct FontDownloadProgress {
    bool bold = false;
    int address = 1;     // which of the two addresses is being read: 1 or 2
    qint64 received = 0; // bytes so far
    qint64 total = -1;   // the size the host announced; -1 when it announced none
};

// Loads the Noto Sans SC typeface for the PDF export: the font files that ship in the
// application's font folder, else the first installed family of a short list (see
// FontDefaults), else a download from the two configured addresses (one time limit each), which
// the caller can watch and cancel. A font file read or downloaded once is kept for the rest of
// the run (a shipped file changed on disk is read again). Runs on the UI thread; a shipped file
// (two of about 10 MB) is read and registered on a background thread, which the load awaits.
class ChineseFontLoader {
public:
    struct Options {
        QStringList assetDirs;    // folders searched for the font files, in order
        QStringList systemFamilies; // installed families tried last, in order; empty: none
        QString fontUrl;          // one TrueType file for both weights; empty: skipped
        QString weightFontUrl;    // one file per weight, "{weight}" = 400 or 700; empty: skipped
        std::chrono::milliseconds timeout{15000}; // per address, redirects included
        // A downloaded file larger than this is refused as soon as it passes it: 64 MiB, room for
        // any CJK font file (the variable Noto Sans SC is about 17 MiB).
        qint64 maxFontBytes = qint64(64) * 1024 * 1024;
        // Told when a download starts and as its bytes come in; never when the font needs none.
        std::function<void(const FontDownloadProgress &)> onDownload;
        // Set to stop the download under way at once (a stalled one too): loading then fails
        // with `cancelledCode` and tries nothing further.
        CancelFlag cancel;
        // How often a running download looks at `cancel`.
        std::chrono::milliseconds cancelCheckInterval{100};

        // The application's font folder, the addresses of the settings and the installed families.
        static Options fromSettings();
    };

    static const QString failureMessage;
    static const QString failureCode;
    static const QString cancelledMessage;
    static const QString cancelledCode;

    explicit ChineseFontLoader(Options options);

    // Throws ApiError(failureMessage, failureCode) when no source gives the font, and
    // ApiError(cancelledMessage, cancelledCode) once `cancel` is set during a download.
    QCoro::Task<LoadedFont> load(bool bold) const;

    const Options &options() const { return _options; }

    // Starts reading and registering the shipped files of both weights in the background, at
    // program start, so that the first export finds them ready or awaits the same reading.
    // Never fails: a file that cannot be used is printed and left to the export's own load.
    static void startLoadingShippedFonts(const QStringList &assetDirs);

    // Forgets the fonts kept from earlier loads, so that a test sees a load from its source.
    static void forgetLoadedFontsForTests();

private:
    static QCoro::Task<std::optional<LoadedFont>> _fromAssets(QStringList assetDirs, bool bold);
    std::optional<LoadedFont> _fromSystem(bool bold) const;
    // One download, following at most a few redirects, each to an https address (or, for tests,
    // within the same loopback origin). No credentials are ever sent.
    QCoro::Task<std::optional<QByteArray>> _download(QUrl address, FontDownloadProgress progress) const;
    struct Fetched;
    // One GET within the time left, reported to `onDownload` as it comes in.
    QCoro::Task<Fetched> _fetch(QUrl url, std::chrono::milliseconds timeLeft, FontDownloadProgress progress) const;
    static std::optional<LoadedFont> _fromBytes(const QByteArray &bytes, bool bold);

    Options _options;
};
