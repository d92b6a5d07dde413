// The replaceable "process pending messages" hook: the window sets it so that
// waiting loops of the workflow keep it painting. Messages and progress of the
// engine go through the diagnostics sink of each component instead.
#pragma once

#include <functional>
#include <string>

// GCC's own record layout where the compiler would otherwise lay bit-fields
// out as Microsoft's compiler does (MinGW): bit-fields of different types then
// share one unit, so a record keeps the size it has on Linux.
#if defined(_WIN32) && defined(__GNUC__)
#define DBC_GCC_LAYOUT __attribute__((gcc_struct))
#else
#define DBC_GCC_LAYOUT
#endif

namespace dbc {

using TProcessMessagesHook = std::function<void()>;

// Lets the window repaint between units of long work; does nothing by default.
void ProcessPendingMessages();

// Returns the hook it replaces; an empty function restores the default.
TProcessMessagesHook SetProcessMessagesHook(TProcessMessagesHook hook);

}  // namespace dbc
