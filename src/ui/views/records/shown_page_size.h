#pragma once

// The page size of a whole list read while the list shows its pages as they come in.

#include "services/api_service.h"
#include "utils/read_all_pages.h"

#include <algorithm>

inline constexpr int kLocalShownPageSize = 1000;

// A server answers each page after a round trip: fewer, larger pages (those of every whole
// read, fullReadPageSize()) bring the list in sooner, and the progress line still moves page
// by page. The local file reads each page by key in a few milliseconds, but every page's rows
// are taken in on the window's thread: there pages of 1,000 (or fewer, while a
// `FullReadPageSize` asks for fewer) keep the first rows and each step short.
inline int shownPageSize() {
    const std::optional<WorkspaceKey> key = ApiService::instance().currentWorkspaceKey();
    if (key && key->isLocal())
        return std::min(kLocalShownPageSize, fullReadPageSize());
    return fullReadPageSize();
}

// The first page of such a read from a server (readAllPagesShowingFirst): a page of a hundred
// records comes back in a few milliseconds, where the first of the large pages takes a second
// or more, so the first rows show at once. 0, no first page of its own, for the local file,
// whose pages are small already.
inline constexpr int kServerFirstPageSize = 100;
inline int shownFirstPageSize() {
    const std::optional<WorkspaceKey> key = ApiService::instance().currentWorkspaceKey();
    if (key && key->isLocal())
        return 0;
    return kServerFirstPageSize;
}
