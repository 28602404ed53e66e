/*
 * Fills one process-wide set of addresses from the build's macros on first use, hands it out by
 * const reference, and lets tests overwrite it.
 */
#include "constants/release_addresses.h"

namespace {
ReleaseAddresses fromBuild() {
    ReleaseAddresses a;
    a.manifestUrl = QStringLiteral(VALDRIN_RELEASE_MANIFEST_URL);
    a.releaseApiUrl = QStringLiteral(VALDRIN_RELEASE_API_URL);
    a.releasePageUrl = QStringLiteral(VALDRIN_RELEASE_PAGE_URL);
    a.mirrorName = QStringLiteral(VALDRIN_MIRROR_NAME);
    a.mirrorPageUrl = QStringLiteral(VALDRIN_MIRROR_PAGE_URL);
    a.productPageUrl = QStringLiteral(VALDRIN_PRODUCT_PAGE_URL);
    a.projectPageUrl = QStringLiteral(VALDRIN_PROJECT_PAGE_URL);
    a.supportMail = QStringLiteral(VALDRIN_SUPPORT_MAIL);
    return a;
}

ReleaseAddresses &held() {
    static ReleaseAddresses addresses = fromBuild();
    return addresses;
}
} // namespace

const ReleaseAddresses &ReleaseAddresses::current() { return held(); }

// Assigns into the one held object, so references taken earlier from current() show the new values
// too.
void ReleaseAddresses::setForTests(std::optional<ReleaseAddresses> addresses) { held() = addresses.value_or(fromBuild()); }
