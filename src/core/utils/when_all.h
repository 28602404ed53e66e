#pragma once

// Waiting for several tasks that run at the same time.
//
// A rule for every coroutine of the tree: `co_return` names only a local of its own. QCoro 0.8's
// `return_value(U &&)` moves from any lvalue it is given, so `co_return _member;` empties the
// member (a cache is lost after its first reader). Return a copy (`co_return QList<T>(_list);`)
// or move a local's part on purpose (`co_return std::move(local.part);`). tst_coroutine_probe
// shows the move and sweeps the sources for a `co_return` of a member or of anything reached
// through ".", "->", "*" or "[]".

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// What whenAll hands back for one task: its result, std::monostate for a QCoro::Task<>.
template <typename T>
using WhenAllResult = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

namespace detail {
// Waits for one task, keeping its result in `slot` or, when it fails and no other task failed
// before it, its failure in `firstError`. Never throws, so every task is waited for.
template <typename T>
QCoro::Task<> whenAllWait(QCoro::Task<T> task, std::optional<WhenAllResult<T>> &slot,
                          std::shared_ptr<std::exception_ptr> firstError) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            slot.emplace();
        } else {
            T value = co_await std::move(task);
            slot.emplace(std::move(value));
        }
    } catch (...) {
        if (!*firstError)
            *firstError = std::current_exception();
    }
}
} // namespace detail

// Waits until every one of the tasks has ended (they already run: QCoro tasks start when they
// are made) and returns their results in order. When any failed, the failure that happened
// first is rethrown, but only after all of them have ended, so none is left running against
// a caller that has moved on.
//
//   auto sales = _sales.getSales(1, 1000);
//   auto incomes = _income.getIncomes(1, 1000);
//   const auto [salePage, incomePage] = co_await whenAll(std::move(sales), std::move(incomes));
template <typename... Ts>
QCoro::Task<std::tuple<WhenAllResult<Ts>...>> whenAll(QCoro::Task<Ts>... tasks) {
    auto firstError = std::make_shared<std::exception_ptr>();
    std::tuple<std::optional<WhenAllResult<Ts>>...> results;
    std::vector<QCoro::Task<>> waits;
    waits.reserve(sizeof...(Ts));
    std::apply([&](auto &...slot) { (waits.push_back(detail::whenAllWait(std::move(tasks), slot, firstError)), ...); },
               results);
    for (QCoro::Task<> &wait : waits)
        co_await std::move(wait);
    if (*firstError)
        std::rethrow_exception(*firstError);
    co_return std::apply([](auto &...slot) { return std::tuple<WhenAllResult<Ts>...>(std::move(*slot)...); }, results);
}
