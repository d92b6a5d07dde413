/*
 * Keeps one process-wide hook in a function-local static, which ProcessPendingMessages calls if
 * set and SetProcessMessagesHook exchanges for a new one.
 */
#include "engine/model/dbcPlatform.h"

#include <utility>

namespace dbc {

namespace {
TProcessMessagesHook& processHook() {
    static TProcessMessagesHook h;
    return h;
}
}  // namespace

void ProcessPendingMessages() {
    if (auto& h = processHook()) h();
}

TProcessMessagesHook SetProcessMessagesHook(TProcessMessagesHook hook) {
    return std::exchange(processHook(), std::move(hook));
}

}  // namespace dbc
