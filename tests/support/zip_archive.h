// Zip archives written for the tests: plain members, members stored as symbolic
// links, and the bytes of an archive patched to declare a size of its own.
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {

struct TZipMember {
    std::string Name;
    std::string Bytes;
    bool Link = false;  // stored as a symbolic link pointing at Bytes
};

// Writes the archive; members are stored uncompressed when Store is true.
inline void WriteZip(const std::filesystem::path& Path, const std::vector<TZipMember>& Members, bool Store = false) {
    int err = 0;
    zip_t* z = zip_open(Path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr) << Path;
    for (const TZipMember& m : Members) {
        zip_source_t* src = zip_source_buffer(z, m.Bytes.data(), m.Bytes.size(), 0);
        ASSERT_NE(src, nullptr);
        const zip_int64_t i = zip_file_add(z, m.Name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        ASSERT_GE(i, 0) << zip_strerror(z);
        if (Store) {
            ASSERT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0), 0);
        }
        if (m.Link)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(0120777) << 16);
    }
    ASSERT_EQ(zip_close(z), 0) << Path;
}

// Rewrites the uncompressed size that every local and central header of the
// archive declares (an archive that lies about its members).
inline void DeclareSize(std::string& Archive, std::uint32_t Size) {
    auto put = [&](size_t at) {
        for (int b = 0; b < 4; ++b) Archive[at + b] = static_cast<char>((Size >> (8 * b)) & 0xFF);
    };
    for (size_t i = 0; i + 46 <= Archive.size(); ++i) {
        if (Archive.compare(i, 4, "PK\x03\x04") == 0) put(i + 22);
        if (Archive.compare(i, 4, "PK\x01\x02") == 0) put(i + 24);
    }
}

}  // namespace test_support
