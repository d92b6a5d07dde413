// Names that break SQL text unless every identifier is quoted with its double
// quotes doubled and every literal with its single quotes doubled: the one
// table the quoting, reading and upgrade tests share.
#pragma once

namespace test_support {

struct THostileName {
    const char* Case;     // test name
    const char* Utf8;     // the name, as UTF-8 source text (Cp1252 gives the engine's bytes)
    const char* Quoted;   // the name as a quoted identifier, UTF-8
    const char* Literal;  // the name as a string literal, UTF-8
};

inline constexpr THostileName kHostileNames[] = {
    {"double_quote", "T\"Q", "\"T\"\"Q\"", "'T\"Q'"},
    {"injection", "X\", DROP \"V", "\"X\"\", DROP \"\"V\"", "'X\", DROP \"V'"},
    {"single_quote", "It's", "\"It's\"", "'It''s'"},
    {"semicolon", "A;B", "\"A;B\"", "'A;B'"},
    {"line_comment", "A--B", "\"A--B\"", "'A--B'"},
    {"block_comment", "A/*B", "\"A/*B\"", "'A/*B'"},
    {"comment_end", "B*/C", "\"B*/C\"", "'B*/C'"},
    {"reserved_word", "ORDER", "\"ORDER\"", "'ORDER'"},
    {"lower_case", "lower", "\"lower\"", "'lower'"},
    {"blanks_and_letters", "Com Espa\xC3\xA7o", "\"Com Espa\xC3\xA7o\"", "'Com Espa\xC3\xA7o'"},
    {"cp1252_letters", "A\xC3\x87\xC3\x83O", "\"A\xC3\x87\xC3\x83O\"", "'A\xC3\x87\xC3\x83O'"},
    {"quotes_around", "\"Q\"", "\"\"\"Q\"\"\"", "'\"Q\"'"},
};

}  // namespace test_support
