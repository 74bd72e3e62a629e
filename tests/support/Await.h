#pragma once
// Waits for a task in a nested event loop and hands back its result or rethrows its exception
// (QCoro::waitFor would wait forever for a task that throws).
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace dorvik::test {

template <typename T>
T await(QCoro::Task<T> task) {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::exception_ptr error;
    std::optional<Value> result;
    auto run = [](QCoro::Task<T> t, std::exception_ptr& err, std::optional<Value>& out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                out = true;
            } else {
                out.emplace(co_await t);
            }
        } catch (...) {
            err = std::current_exception();
        }
    };
    QCoro::waitFor(run(std::move(task), error, result));
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace dorvik::test
