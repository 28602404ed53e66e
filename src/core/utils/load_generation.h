#pragma once

#include <QtGlobal>

// Which of a screen's overlapping loads may still apply its result: each load takes a number
// when it starts, and when it ends applies its lists, flags and errors only while that number
// is still current. An older load that ends late is dropped whole.
//
//   const quint64 load = _loads.start();
//   const auto rows = co_await ...;
//   if (!self || !_loads.isCurrent(load)) co_return;
class LoadGeneration {
public:
    // A new number; every number handed out before is no longer current.
    quint64 start();
    bool isCurrent(quint64 generation) const;

private:
    quint64 _current = 0;
};
