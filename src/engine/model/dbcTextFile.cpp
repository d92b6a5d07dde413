#include "dbcTextFile.h"

#include <fstream>
#include <sstream>

namespace dbc {

bool ReadTextLines(const std::string& fileName, TStringList& lines) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && in) {
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), size);
        text.resize(static_cast<size_t>(in.gcount()));
    } else {  // not seekable (a pipe): read to the end
        in.clear();
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    lines = SplitLines(text);
    return true;
}

}  // namespace dbc
