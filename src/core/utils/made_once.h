#pragma once

// A value that is costly to make (a whole conversation written out as text), made once, by
// whichever thread asks for it first; the others wait for it. What `make` reads it must own
// (captured by value): it runs on any thread.

#include <functional>
#include <mutex>
#include <utility>

template <typename T>
class MadeOnce {
public:
    explicit MadeOnce(std::function<T()> make) : _make(std::move(make)) {}

    const T &get() {
        std::call_once(_once, [this] {
            _value = _make();
            _make = nullptr; // what it captured goes as soon as it is no longer needed
        });
        return _value;
    }

private:
    std::once_flag _once;
    std::function<T()> _make;
    T _value{};
};
