// A diagnostics sink that records what the engine reports and can ask the
// work to stop at a chosen progress step.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/dbcDiagnostics.h"

namespace test_support {

class TRecordingSink : public dbc::TDiagnosticSink {
public:
    std::vector<dbc::TDiagnostic> Messages;
    std::vector<std::pair<int, int>> Steps;  // (value, maxValue) of every progress call
    // When set and true for a step, that step asks the work to stop.
    std::function<bool(int value, int maxValue)> StopAt;

    void Message(const dbc::TDiagnostic& d) override { Messages.push_back(d); }
    bool Progress(dbc::TObject*, int value, int maxValue) override {
        Steps.emplace_back(value, maxValue);
        return !(StopAt && StopAt(value, maxValue));
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& m : Messages) t.push_back(m.Text);
        return t;
    }
    // The texts no event of their component took: what a window shows in a box.
    std::vector<std::string> Unhandled() const {
        std::vector<std::string> t;
        for (const auto& m : Messages)
            if (m.Unhandled) t.push_back(m.Text);
        return t;
    }
};

}  // namespace test_support
