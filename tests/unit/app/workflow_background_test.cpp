// Blocking work in a worker thread while the window keeps processing its messages.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/Background.h"
#include "engine/model/dbcPlatform.h"

namespace {

using namespace std::chrono_literals;

TEST(RunWhilePumping, TheWindowKeepsProcessingWhileTheWorkRuns) {
    int pumps = 0;
    auto saved = dbc::SetProcessMessagesHook([&] { ++pumps; });
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    int value = vantiro::RunWhilePumping([&] {
        worker = std::this_thread::get_id();
        std::this_thread::sleep_for(300ms);  // a slow name resolution or connection
        return 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_NE(worker, caller);
    EXPECT_GE(pumps, 3);

    // The work's own error reaches the caller.
    EXPECT_THROW(vantiro::RunWhilePumping([]() -> int { throw std::runtime_error("no route"); }), std::runtime_error);
    // A handler that raises while the work runs: the work still ends first.
    bool finished = false;
    dbc::SetProcessMessagesHook([] { throw std::logic_error("handler"); });
    EXPECT_THROW(vantiro::RunWhilePumping([&] {
                     std::this_thread::sleep_for(100ms);
                     finished = true;
                 }),
                 std::logic_error);
    EXPECT_TRUE(finished);
    dbc::SetProcessMessagesHook(saved);
}

}  // namespace
