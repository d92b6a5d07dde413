// The engine's only contact with a user interface: a replaceable message-box
// handler and a replaceable "process pending messages" hook. The window sets
// both; the command line and the tests set their own or keep the defaults.
#pragma once

#include <functional>
#include <string>

namespace dbc {

using TMessageBoxHandler = std::function<void(const std::string& text)>;
using TProcessMessagesHook = std::function<void()>;

// Shows a modal message box through the installed handler. The default
// handler writes the text to standard error.
void ShowMessageBox(const std::string& text);
// Lets the window repaint between units of long work; does nothing by default.
void ProcessPendingMessages();

// Each returns the handler it replaces; an empty function restores the default.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);
TProcessMessagesHook SetProcessMessagesHook(TProcessMessagesHook hook);

}  // namespace dbc
