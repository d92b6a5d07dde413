#include "dbcPlatform.h"

#include <cstdio>
#include <utility>

namespace dbc {

namespace {
TMessageBoxHandler& messageBox() {
    static TMessageBoxHandler h;
    return h;
}
TProcessMessagesHook& processHook() {
    static TProcessMessagesHook h;
    return h;
}
}  // namespace

void ShowMessageBox(const std::string& text) {
    if (auto& h = messageBox()) {
        h(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

void ProcessPendingMessages() {
    if (auto& h = processHook()) h();
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
    return std::exchange(messageBox(), std::move(handler));
}

TProcessMessagesHook SetProcessMessagesHook(TProcessMessagesHook hook) {
    return std::exchange(processHook(), std::move(hook));
}

}  // namespace dbc
