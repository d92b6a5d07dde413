// One temporary folder per test object, made with mkdtemp (under the system's
// temporary directory unless told otherwise) and removed with everything in it
// at the end; reading and writing whole files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace test_support {

class TTempFolder {
public:
    // Made under base, or under the system's temporary directory when base is empty.
    explicit TTempFolder(const std::string& stem = "vantiro_test", const std::string& base = "") {
        const std::filesystem::path parent =
            base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
        if (!base.empty()) std::filesystem::create_directories(parent);
        std::string tmpl = (parent / (stem + "_XXXXXX")).string();
#ifdef _WIN32
        // No mkdtemp: a random name, made only when nothing has it yet.
        static std::mt19937_64 rng{std::random_device{}()};
        const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
        for (int attempt = 0;; ++attempt) {
            for (size_t i = tmpl.size() - 6; i < tmpl.size(); ++i) tmpl[i] = digits[rng() % 36];
            std::error_code ec;
            if (std::filesystem::create_directory(tmpl, ec)) break;
            if (attempt == 100) throw std::runtime_error("cannot make a folder like " + tmpl);
        }
#else
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
#endif
        path_ = tmpl;
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes the bytes to a file of the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string p = File(name);
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p;
    }

private:
    std::string path_;
};

// Writes the bytes as the whole file.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test_support
