/*
 * Fills the table of client library functions once per process and hands it out. State holds the
 * result of Load in a static; FBClientAvailable and FBClient both go through it, so whichever is
 * called first does the loading. On Windows the functions are looked up by name in a library
 * loaded at run time, elsewhere their linked addresses are taken. A failure is kept as text, which
 * FBClientAvailable returns and FBClient throws.
 */
#include "engine/database/dbcFBClient.h"

#include "engine/database/dbcDBEngine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace dbc {

namespace {

// Api is complete only while Error is empty; after a failure some or all of its pointers are null.
struct TFBClientState {
    TFBClientApi Api;
    std::string Error;  // empty: every function is there
};

#ifdef _WIN32

// The system's text of a Windows error code about File, without its line break.
std::string SystemMessage(DWORD code, const std::string& File) {
    char* text = nullptr;
    // The system allocates the text, which is why it is given back with LocalFree below. Inserts
    // are ignored because no arguments are passed for them.
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    // Some texts name the file as "%1".
    for (size_t p = s.find("%1"); p != std::string::npos; p = s.find("%1", p + File.size())) s.replace(p, 2, File);
    return s;
}

// The folder of the running program, with its trailing backslash.
std::string ProgramFolder() {
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    // A result as large as the buffer means the path was cut off. The empty answer makes Load go
    // straight to the system's search path.
    if (n == 0 || n >= sizeof buf) return std::string();
    std::string f(buf, n);
    auto p = f.find_last_of("\\/");
    return p == std::string::npos ? std::string() : f.substr(0, p + 1);
}

// The program's folder first (with the library's own folder searched for
// what it needs in turn), then the system's search path.
TFBClientState Load() {
    TFBClientState s;
    const std::string folder = ProgramFolder();
    HMODULE lib = nullptr;
    DWORD code = 0;
    std::string tried = FBClientLibraryName();
    if (!folder.empty()) {
        tried = folder + FBClientLibraryName();
        // This flag needs a full path, which the folder in front of the name gives.
        lib = LoadLibraryExA(tried.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!lib) code = GetLastError();
    }
    // A library that is there but cannot be loaded (another architecture, a
    // missing dependency) is reported as such, not passed over.
    if (!lib && (folder.empty() || code == ERROR_MOD_NOT_FOUND || code == ERROR_FILE_NOT_FOUND)) {
        // The name last tried is the one the error text is about.
        tried = FBClientLibraryName();
        lib = LoadLibraryA(FBClientLibraryName());
        if (!lib) code = GetLastError();
    }
    if (!lib) {
        s.Error = std::string("The Firebird client library ") + FBClientLibraryName() +
                  " could not be loaded (looked for in the program's folder " + (folder.empty() ? "?" : folder) +
                  ", then on the system's search path): " + SystemMessage(code, tried) +
                  ". Install the Firebird client or copy " + FBClientLibraryName() + " beside the program.";
        return s;
    }
    char loaded[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(lib, loaded, sizeof loaded);
    const std::string where = n > 0 && n < sizeof loaded ? std::string(loaded, n) : FBClientLibraryName();
// Once a function is missing, the test of Error skips the remaining names, so the message names
// the first one not found.
#define DBC_FB_CLIENT_RESOLVE(name)                                                                                \
    if (s.Error.empty()) {                                                                                         \
        if (FARPROC p = GetProcAddress(lib, #name))                                                                \
            s.Api.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void*>(p));                          \
        else                                                                                                       \
            s.Error = "The Firebird client library " + where +                                                     \
                      " has no function " #name ": it is not a Firebird client, or one too old for this program."; \
    }
    DBC_FB_CLIENT_FUNCTIONS(DBC_FB_CLIENT_RESOLVE)
#undef DBC_FB_CLIENT_RESOLVE
    return s;
}

#else

// Nothing can fail here: the functions were linked with the program, so Error stays empty.
TFBClientState Load() {
    TFBClientState s;
#define DBC_FB_CLIENT_LINKED(name) s.Api.name = &::name;
    DBC_FB_CLIENT_FUNCTIONS(DBC_FB_CLIENT_LINKED)
#undef DBC_FB_CLIENT_LINKED
    return s;
}

#endif

// The language runs the initialiser once, even when several threads arrive together. A failed load
// is kept as well and is not tried again.
const TFBClientState& State() {
    static const TFBClientState state = Load();
    return state;
}

}  // namespace

const char* FBClientLibraryName() {
#ifdef _WIN32
    return "fbclient.dll";
#else
    return "libfbclient.so.2";
#endif
}

// On success error is left as it was.
bool FBClientAvailable(std::string& error) {
    const TFBClientState& s = State();
    if (s.Error.empty()) return true;
    error = s.Error;
    return false;
}

const TFBClientApi& FBClient() {
    const TFBClientState& s = State();
    if (!s.Error.empty()) throw EDBCError(s.Error);
    return s.Api;
}

}  // namespace dbc
