#pragma once

#include <QString>

#include <optional>

// The outside addresses of the update check and the about screen. They are settings of the
// build (CMake cache variables of the same names); an empty address is unset: that release
// source has no API address and is not asked.
struct ReleaseAddresses {
    QString manifestUrl;      // the maker's release manifest
    QString releaseApiUrl;    // the repository's latest-release endpoint
    QString releasePageUrl;   // the repository's latest-release page
    QString mirrorName;       // the download mirror's service
    QString mirrorPageUrl;    // the mirror's release folder page
    QString productPageUrl;   // the product's web page
    QString projectPageUrl;   // the project's page
    QString supportMail;      // the support mail address

    static const ReleaseAddresses &current();
    // Replaces the addresses of the build (tests point them at fake sources); none: back to them.
    static void setForTests(std::optional<ReleaseAddresses> addresses);
};
