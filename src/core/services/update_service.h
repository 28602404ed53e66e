#pragma once

#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// One place to learn of releases: an API address that describes the latest release, or only a
// page for downloading by hand (never asked).
struct DownloadSource {
    QString name;
    std::optional<QString> apiUrl;
    std::optional<QString> pageUrl;
};

// A newer release, or the fallback record when no source could be reached (version "未知").
struct UpdateInfo {
    QString version;
    QString releaseNotes;
    std::optional<QString> downloadUrl;
    QString releaseUrl;
};

// Whether a newer release of the running application exists. It asks the release sources at
// the same time, each answering in the shape of GitHub's latest-release object, and keeps
// nothing between calls. It talks to the release sources only (never the business server) and
// downloads nothing.
class UpdateService {
public:
    static constexpr std::chrono::milliseconds requestTimeout{20000};

    // The sources, in order, from the build's addresses (an empty address is unset).
    static QList<DownloadSource> DOWNLOAD_SOURCES();

    // The newest release newer than the running application; none when there is none; the
    // fallback record when no queried source answered. Throws ApiError only when the running
    // application's version cannot be read.
    static QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(std::chrono::milliseconds timeout = requestTimeout);
    // The same with a time limit for each source in the order of DOWNLOAD_SOURCES(), the last
    // one for any after it (tests: a silent source is waited out under a short limit while one
    // that answers keeps a long one).
    static QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(QList<std::chrono::milliseconds> timeouts);
    // One source: none when its latest release is not newer than `currentVersion`; throws
    // ApiError with the cause's text when it cannot be asked or its answer is unusable.
    static QCoro::Task<std::optional<UpdateInfo>> checkFromSource(DownloadSource source, QString currentVersion,
                                                                  std::chrono::milliseconds timeout = requestTimeout);

    // 1 when `a` is the higher version, -1 when `b` is, 0 when equal (first three parts only).
    static int compareVersions(const QString &a, const QString &b);
    // The Windows installer's download address among a release's assets, or none.
    static std::optional<QString> getDownloadUrl(const Json &assets);

    static UpdateInfo fallbackRecord();
};
