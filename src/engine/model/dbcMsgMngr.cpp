/*
 * Keeps messages in the order they were added, each in its own allocation, so a reference returned
 * by an Add method stays valid while the list grows. The script and object variants go through
 * AddMessage, then fill in the position.
 */
#include "engine/model/dbcMsgMngr.h"

namespace dbc {

TMsgData& TMsgManager::AddMessage(const std::string& text, uint8_t level, TDbObj* object) {
    auto m = std::make_unique<TMsgData>();
    m->Text = text;
    m->Level = level;
    m->Object = object;
    messages_.push_back(std::move(m));
    return *messages_.back();
}

TMsgData& TMsgManager::AddScriptMessage(const std::string& text, const std::string& fileName, uint8_t level,
                                        int32_t line, int32_t column) {
    auto& m = AddMessage(text, level);
    m.FileName = fileName;
    m.Line = line;
    m.Column = column;
    return m;
}

TMsgData& TMsgManager::AddObjectMessage(const std::string& text, TDbObj* object, uint8_t level, int32_t line,
                                        int32_t column) {
    auto& m = AddMessage(text, level, object);
    m.Line = line;
    m.Column = column;
    return m;
}

bool TMsgManager::HasLevel(uint8_t level) const {
    for (const auto& m : messages_)
        if (m->Level == level) return true;
    return false;
}

void TMsgManager::AppendFrom(const TMsgManager* other) {
    if (!other || other == this) {
        if (other == this) {
            // The count is fixed before the loop, which goes by index because push_back may
            // invalidate iterators: 3 messages become 6, and the new copies aren't copied again.
            size_t n = messages_.size();
            for (size_t i = 0; i < n; ++i) messages_.push_back(std::make_unique<TMsgData>(*messages_[i]));
        }
        return;
    }
    // Copies leave the other manager's list untouched.
    for (const auto& m : other->messages_) messages_.push_back(std::make_unique<TMsgData>(*m));
}

}  // namespace dbc
