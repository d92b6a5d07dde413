// Blocking work (name resolution, connecting, a query) run in a worker thread
// while the caller keeps processing pending window messages, so that the
// window never freezes. The caller gets the result, or the work's exception.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/model/dbcPlatform.h"

namespace vantiro {

template <class F>
auto RunWhilePumping(F&& Work, std::chrono::milliseconds Poll = std::chrono::milliseconds(30))
    -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::thread worker([&] {
        try {
            if constexpr (std::is_void_v<R>)
                Work();
            else
                result.emplace(Work());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    for (;;) {
        {
            std::unique_lock lock(m);
            if (cv.wait_for(lock, Poll, [&] { return done; })) break;
        }
        try {
            dbc::ProcessPendingMessages();
        } catch (...) {
            // The work cannot be abandoned half-way: let it end first.
            worker.join();
            throw;
        }
    }
    worker.join();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<R>) return std::move(*result);
}

}  // namespace vantiro
