// The replaceable "process pending messages" hook: the window sets it so that
// waiting loops of the workflow keep it painting. Messages and progress of the
// engine go through the diagnostics sink of each component instead.
#pragma once

#include <functional>
#include <string>

namespace dbc {

using TProcessMessagesHook = std::function<void()>;

// Lets the window repaint between units of long work; does nothing by default.
void ProcessPendingMessages();

// Returns the hook it replaces; an empty function restores the default.
TProcessMessagesHook SetProcessMessagesHook(TProcessMessagesHook hook);

}  // namespace dbc
