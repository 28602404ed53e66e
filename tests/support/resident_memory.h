#pragma once

// The memory the process holds, for the checks and benchmarks of what an open list holds and
// what a closed one leaves behind.

#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <unistd.h>
#include <fstream>
#endif

#if defined(__GNUC__)
// Defined only where AddressSanitizer's runtime is linked in: a test program's own code may be
// compiled without the sanitizer and still run with it (its objects taken from the plain build).
extern "C" void __asan_init() __attribute__((weak));
#endif

// Whether residentBytesNow() tells the heap's use: a Linux process without a sanitizer, whose
// quarantine would hold freed blocks.
inline bool residentBytesMeasurable() {
#if defined(__GNUC__)
    if (&__asan_init != nullptr)
        return false;
#endif
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
#if defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

// The memory the process holds now (resident), in bytes; 0 where it is not known. Freed heap
// is handed back first, so that what an earlier step freed does not count as held.
inline qint64 residentBytesNow() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
#if defined(Q_OS_LINUX)
    std::ifstream statm("/proc/self/statm");
    qint64 size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
#else
    return 0;
#endif
}
