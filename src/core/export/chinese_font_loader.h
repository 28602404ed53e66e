#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <QCoroTask>

#include <chrono>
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

// Loads the Noto Sans SC typeface for the PDF export, anew for every export: the font files of
// the application's font folder, else a download from the two configured addresses (one time
// limit each), else the first installed family of a short list (see FontDefaults).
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

        // The application's font folder, the addresses of the settings and the installed families.
        static Options fromSettings();
    };

    static const QString failureMessage;
    static const QString failureCode;

    explicit ChineseFontLoader(Options options);

    // Throws ApiError(failureMessage, failureCode) when no source gives the font.
    QCoro::Task<LoadedFont> load(bool bold) const;

    const Options &options() const { return _options; }

private:
    std::optional<LoadedFont> _fromAssets(bool bold) const;
    std::optional<LoadedFont> _fromSystem(bool bold) const;
    // One download, following at most a few redirects, each to an https address (or, for tests,
    // within the same loopback origin). No credentials are ever sent.
    QCoro::Task<std::optional<QByteArray>> _download(QUrl address) const;
    static std::optional<LoadedFont> _fromBytes(const QByteArray &bytes, bool bold);

    Options _options;
};
