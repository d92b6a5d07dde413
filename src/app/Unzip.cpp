/*
 * Unpacks a zip archive in two passes over the same open handle. The first pass collects index,
 * name and declared size of the members and refuses the archive at the first one that breaks a
 * rule; the sizes are then compared with the free space. Only after that does the second pass
 * create folders and write files. An error in the second pass ends the extraction but leaves the
 * files already renamed in place, and Extracted counts them.
 */
#include "app/Unzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace vantiro {

namespace fs = std::filesystem;

namespace {

// zip_discard closes the archive without writing anything back, whichever return is taken.
struct TZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct TFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Why a member name would leave the folder; empty when it stays inside.
std::string UnsafeName(const std::string& Name) {
    if (Name.empty()) return "empty name";
    if (Name.find('\0') != std::string::npos) return "name with a NUL";
    if (Name[0] == '/' || Name[0] == '\\') return "absolute name";
    if (Name.size() >= 2 && std::isalpha(static_cast<unsigned char>(Name[0])) && Name[1] == ':') return "drive letter";
    if (Name.find('\\') != std::string::npos) return "backslash in the name";
    // Only whole parts between slashes are compared: "a/../b" splits into "a", ".." and "b" and is
    // refused, while "a..b" is one part and passes.
    size_t start = 0;
    while (start <= Name.size()) {
        size_t end = Name.find('/', start);
        if (end == std::string::npos) end = Name.size();
        const std::string part = Name.substr(start, end - start);
        if (part == "..") return "\"..\" in the name";
        start = end + 1;
    }
    return {};
}

}  // namespace

TUnzipResult ExtractZip(const std::string& Archive, const std::string& Folder,
                        std::optional<std::uintmax_t> SpaceLeft) {
    TUnzipResult r;
    int err = 0;
    std::unique_ptr<zip_t, TZipCloser> z(zip_open(Archive.c_str(), ZIP_RDONLY, &err));
    if (!z) {
        // A failed zip_open gives no handle to ask, so the text is built from the error code
        // alone.
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        r.Error = Archive + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return r;
    }
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    struct TMember {
        zip_uint64_t Index;
        std::string Name;
        zip_uint64_t Size;
        bool Dir;
    };
    std::vector<TMember> members;
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            r.Error = Archive + ": " + zip_strerror(z.get());
            return r;
        }
        const std::string name = st.name;
        if (std::string why = UnsafeName(name); !why.empty()) {
            r.Refused = true;
            r.Error = name + ": " + why;
            return r;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(z.get(), static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // Unix archives keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
            // octal 0120777, a symbolic link, which is refused. Mode 0 means that none was
            // recorded and is accepted.
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            if (mode != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) {
                r.Refused = true;
                r.Error = name + ": a link or special file";
                return r;
            }
        }
        const bool dir = name.back() == '/';
        // A member without a recorded size counts as 0, so any contents it turns out to have stop
        // the extraction below.
        members.push_back({static_cast<zip_uint64_t>(i), name, (st.valid & ZIP_STAT_SIZE) ? st.size : 0, dir});
        total += members.back().Size;
    }
    std::error_code ec;
    if (!SpaceLeft) {
        const fs::space_info space = fs::space(Folder, ec);
        if (ec) {
            r.Error = Folder + ": " + ec.message();
            return r;
        }
        SpaceLeft = space.available;
    }
    // Members are compared one by one first, so that the error can name the one at fault. The sum
    // comes after: with 100 bytes left, two members of 60 pass singly and fail together.
    for (const TMember& m : members) {
        if (m.Size > *SpaceLeft) {
            r.Refused = true;
            r.Error = m.Name + ": larger than the space left";
            return r;
        }
    }
    if (total > *SpaceLeft) {
        r.Refused = true;
        r.Error = "the members are larger than the space left";
        return r;
    }

    const fs::path base(Folder);
    std::vector<char> buf(64 * 1024);
    for (const TMember& m : members) {
        const fs::path target = base / fs::path(m.Name);
        if (m.Dir) {
            fs::create_directories(target, ec);
            continue;
        }
        // An archive need not list its folders, so the parents of each file are created here too.
        fs::create_directories(target.parent_path(), ec);
        std::unique_ptr<zip_file_t, TFileCloser> in(zip_fopen_index(z.get(), m.Index, 0));
        if (!in) {
            r.Error = m.Name + ": " + zip_strerror(z.get());
            return r;
        }
        const fs::path part = target.string() + ".part";
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        zip_uint64_t written = 0;
        zip_int64_t got;
        while ((got = zip_fread(in.get(), buf.data(), buf.size())) > 0) {
            written += static_cast<zip_uint64_t>(got);
            // The declared size is what was checked against the space left.
            if (written > m.Size) break;
            out.write(buf.data(), got);
        }
        out.close();
        // After the break above got is still positive, and the size comparison catches the
        // overlong member. A member that ends early fails the same comparison, and the state of
        // out shows a failed open, write or close.
        if (got < 0 || written != m.Size || !out) {
            fs::remove(part, ec);
            r.Error = m.Name + ": " + (got < 0 ? zip_file_strerror(in.get()) : "cannot be extracted completely");
            return r;
        }
        fs::rename(part, target, ec);
        if (ec) {
            fs::remove(part, ec);
            r.Error = m.Name + ": " + ec.message();
            return r;
        }
        ++r.Extracted;
    }
    // An archive holding only folders gets here without an error; it must still report one, as 0
    // files means failure.
    if (r.Extracted == 0 && r.Error.empty()) r.Error = Archive + ": no file in the archive";
    return r;
}

}  // namespace vantiro
