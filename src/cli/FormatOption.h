// --format text|json of the commands that can answer in JSON.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace vantiro::cli {

inline void AddFormatOption(CLI::App* sub, std::string& format) {
    sub->add_option("--format", format,
                    "text (default), or json: one JSON document on standard output (fields in the README)")
        ->check(CLI::IsMember({"text", "json"}));
}

}  // namespace vantiro::cli
