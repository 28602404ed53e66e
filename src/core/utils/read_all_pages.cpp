#include "utils/read_all_pages.h"

#include <atomic>

namespace {
std::atomic<int> pageSize{kFullReadPageSize};
}

int fullReadPageSize() { return pageSize.load(std::memory_order_relaxed); }

FullReadPageSize::FullReadPageSize(int size) : _previous(pageSize.exchange(size)) {}

FullReadPageSize::~FullReadPageSize() { pageSize.store(_previous); }
