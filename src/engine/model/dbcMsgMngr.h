// The warnings and errors of a component's last run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbc {

class TDbObj;

constexpr uint8_t mlWarning = 1;
constexpr uint8_t mlError = 2;

class TMsgData {
public:
    std::string Text;
    uint8_t Level = mlError;
    std::string FileName;
    int32_t Column = 0;  // 0-based
    int32_t Line = 0;
    // AppendFrom copies this pointer as it is, so messages in two lists can name the same object.
    TDbObj* Object = nullptr;  // not owned
};

class TMsgManager {
public:
    void Clear() { messages_.clear(); }
    TMsgData& AddMessage(const std::string& text, uint8_t level, TDbObj* object = nullptr);
    TMsgData& AddScriptMessage(const std::string& text, const std::string& fileName, uint8_t level, int32_t line,
                               int32_t column);
    TMsgData& AddObjectMessage(const std::string& text, TDbObj* object, uint8_t level, int32_t line, int32_t column);
    // Matches the exact level, not a minimum: a list holding only errors gives false for
    // mlWarning.
    bool HasLevel(uint8_t level) const;
    bool HasErrors() const { return HasLevel(mlError); }
    void AppendFrom(const TMsgManager* other);

    size_t Count() const { return messages_.size(); }
    // There is no bounds check, so i must be below Count().
    const TMsgData& operator[](size_t i) const { return *messages_[i]; }

private:
    // Owning pointers keep each message at its address while the vector grows, which the
    // references returned by the Add methods rely on.
    std::vector<std::unique_ptr<TMsgData>> messages_;
};

}  // namespace dbc
