/*
 * Makes and checks Ed25519 signatures over a short text that binds a file's name, and in the newer
 * form its version, to its SHA-512. TFileSigner hashes a file, builds the message and signs it;
 * the verify functions rebuild the same message from the values they are given and try the keys in
 * turn. They do not open the file: the caller hashes it with FileSha512 and, for the versioned
 * form, compares hash and version with the parsed record. EmbeddedVersion finds the version a file
 * itself carries. Hashes and signatures are raw bytes throughout and become hexadecimal only in
 * the signature file.
 */
#include "app/Signature.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <zip.h>

#include "app/UpgradeRun.h"
#include "app/uFuncoes.h"

namespace vantiro {

namespace {

// The two forms open with different lines, so a signature made for one cannot pass as the other.
// VersionedHeader has no line break because ParseSignatureFile also compares it with a line whose
// break is already removed.
constexpr const char* MessagePrefix = "VANTIRO-UPDATE-SIGNATURE-1\n";
constexpr const char* VersionedHeader = "VANTIRO-UPDATE-SIGNATURE-2";
// The largest database.sql read for its version line.
constexpr zip_uint64_t MaxScriptBytes = 1ull << 30;

// The publisher's public key; its private half is kept by the publisher.
//   -----BEGIN PUBLIC KEY-----
//   MCowBQYDK2VwAyEAaB2De9B2cDMGjwnMWEjh4RJtOntIn8HLTrdVXZVnaQw=
//   -----END PUBLIC KEY-----
constexpr TPublicKey BuiltInKey = {0x68, 0x1d, 0x83, 0x7b, 0xd0, 0x76, 0x70, 0x33, 0x06, 0x8f, 0x09,
                                   0xcc, 0x58, 0x48, 0xe1, 0xe1, 0x12, 0x6d, 0x3a, 0x7b, 0x48, 0x9f,
                                   0xc1, 0xcb, 0x4e, 0xb7, 0x55, 0x5d, 0x95, 0x67, 0x69, 0x0c};

// Takes the oldest entry of this thread's OpenSSL error queue and empties the rest, so that
// leftovers are not blamed on a later call. With an empty queue the text is What alone.
std::string OpenSslError(const char* What) {
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e) return What;
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return std::string(What) + ": " + buf;
}

struct TPkeyFree {
    void operator()(EVP_PKEY* K) const { EVP_PKEY_free(K); }
};
using TPkey = std::unique_ptr<EVP_PKEY, TPkeyFree>;

struct TMdCtxFree {
    void operator()(EVP_MD_CTX* C) const { EVP_MD_CTX_free(C); }
};
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TMdCtxFree>;

// Accepts a private key too, as it contains the public half. The type is tested first because the
// length does not settle it: an X25519 key also has 32 raw bytes.
bool RawPublicKey(EVP_PKEY* Key, TPublicKey& Out) {
    if (EVP_PKEY_get_base_id(Key) != EVP_PKEY_ED25519) return false;
    size_t len = Out.size();
    return EVP_PKEY_get_raw_public_key(Key, Out.data(), &len) == 1 && len == Out.size();
}

// Reads in blocks of 4096 bytes until Text has reached 1 MiB, which is 256 full blocks; what
// follows in a longer file is not taken over and is not reported.
bool ReadFileText(const std::string& Path, std::string& Text, std::string& Error) {
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (!f) {
        Error = Path + ": " + std::strerror(errno);
        return false;
    }
    char buf[4096];
    size_t n;
    Text.clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && Text.size() < (1u << 20)) Text.append(buf, n);
    bool bad = std::ferror(f);
    // Saved before fclose, which may change errno.
    int err = errno;
    std::fclose(f);
    if (bad) {
        Error = Path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

std::string ToHex(const std::string& Raw) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(Raw.size() * 2);
    // The unsigned type keeps bytes from 0x80 up from becoming a negative index. 0xaf gives 10 and
    // 15, hence "af".
    for (unsigned char c : Raw) {
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

// Accepts digits of either case; "4f" becomes 4 * 16 + 15 = 79. An empty text succeeds with an
// empty Raw, so callers test the length themselves. After a bad digit Raw holds the bytes decoded
// so far.
bool FromHex(const std::string& Text, std::string& Raw) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (Text.size() % 2) return false;
    Raw.clear();
    for (size_t i = 0; i < Text.size(); i += 2) {
        const int hi = digit(Text[i]), lo = digit(Text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        Raw += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// One matching key is enough, which allows several keys to be valid side by side; an empty list of
// keys verifies nothing.
bool Ed25519Verify(const std::vector<TPublicKey>& Keys, const std::string& Message, const std::string& Signature) {
    if (Signature.size() != Ed25519SignatureBytes) return false;
    for (const TPublicKey& k : Keys) {
        TPkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, k.data(), k.size()));
        TMdCtx ctx(EVP_MD_CTX_new());
        // A key that OpenSSL does not take is passed over, and the remaining ones are still tried.
        if (!key || !ctx) continue;
        bool ok =
            EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
            EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(Signature.data()), Signature.size(),
                             reinterpret_cast<const unsigned char*>(Message.data()), Message.size()) == 1;
        // A mismatch can leave entries in the error queue; without this a later OpenSslError would
        // report them for an unrelated failure.
        ERR_clear_error();
        if (ok) return true;
    }
    return false;
}

bool Ed25519Sign(EVP_PKEY* Key, const std::string& Message, std::string& Signature, std::string& Error) {
    TMdCtx ctx(EVP_MD_CTX_new());
    unsigned char sig[Ed25519SignatureBytes];
    size_t len = sizeof sig;
    // Ed25519 does its own hashing, so no digest is named and the message goes in with one call;
    // OpenSSL has no update steps for it. len enters as the room in sig and returns as the length
    // written.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, Key) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(Message.data()), Message.size()) !=
            1) {
        Error = OpenSslError("Ed25519 signing");
        return false;
    }
    Signature.assign(reinterpret_cast<char*>(sig), len);
    return true;
}

// Name and version are lines of the signed message: neither may hold a line break.
bool IsSignableName(const std::string& Name) {
    if (Name.empty()) return false;
    // With a signed char, the bytes of UTF-8 letters would be negative, fall below 0x20 and be
    // refused.
    for (unsigned char c : Name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// Changes A to Z and nothing else, whatever the locale, so the test for a file ending gives the
// same answer on each machine.
std::string LowerAscii(std::string Text) {
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

}  // namespace

const TPublicKey& BuiltInPublicKey() { return BuiltInKey; }

// The hash goes in as raw bytes, not as hexadecimal, and no line break follows it. Signer and
// verifier share this function; a change to the layout makes existing signatures fail.
std::string SignedMessage(const std::string& FileName, const std::string& Sha512) {
    return MessagePrefix + FileName + "\n" + Sha512;
}

// Hashes in blocks, so the file's size does not matter for memory. Sha512 receives 64 raw bytes,
// and is assigned only on success.
bool FileSha512(const std::string& Path, std::string& Sha512, std::string& Error) {
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (!f) {
        Error = Path + ": " + std::strerror(errno);
        return false;
    }
    TMdCtx ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) == 1;
    // Static to keep 64 KiB off the stack, and one per thread so that files can be hashed in
    // parallel.
    static thread_local char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) ok = EVP_DigestUpdate(ctx.get(), buf, n) == 1;
    // fread returns 0 at the end of the file and on an error alike. Without this test a broken
    // read would give the hash of a part of the file.
    if (std::ferror(f)) {
        Error = Path + ": " + std::strerror(errno);
        std::fclose(f);
        return false;
    }
    std::fclose(f);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) {
        Error = OpenSslError("SHA-512");
        return false;
    }
    Sha512.assign(reinterpret_cast<char*>(md), len);
    return true;
}

bool VerifyFileSignature(const std::vector<TPublicKey>& Keys, const std::string& FileName, const std::string& Sha512,
                         const std::string& Signature) {
    // Expects the raw hash; its hexadecimal form has 128 characters and is refused.
    if (Sha512.size() != 64) return false;
    return Ed25519Verify(Keys, SignedMessage(FileName, Sha512), Signature);
}

// The line breaks alone separate the fields. A name "a" with version "1\n2" and a name "a\n1" with
// version "2" would give the same message, which is why signing and verifying both refuse control
// characters in them.
std::string VersionedSignedMessage(const std::string& FileName, const std::string& Version, const std::string& Sha512) {
    return std::string(VersionedHeader) + "\n" + FileName + "\n" + Version + "\n" + Sha512;
}

// Writes what ParseSignatureFile reads back, but checks nothing: a line break in the name would
// split its line.
std::string FormatSignatureFile(const TVersionedSignature& Signature) {
    return std::string(VersionedHeader) + "\nname=" + Signature.FileName + "\nversion=" + Signature.Version +
           "\nsha512=" + ToHex(Signature.Sha512) + "\nsignature=" + ToHex(Signature.Signature) + "\n";
}

// Checks the form only; whether the signature holds is decided by VerifyVersionedSignature. The
// record is built in a local and handed over at the end, so Signature is unchanged on failure.
bool ParseSignatureFile(const std::string& Text, TVersionedSignature& Signature, std::string& Error) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string::npos) end = Text.size();
        std::string line = Text.substr(start, end - start);
        // Lets a file with Windows line ends pass; otherwise the header would not match and the
        // hexadecimal lines would have an odd length.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    if (lines.empty() || lines[0] != VersionedHeader) {
        Error = "not a versioned signature (no VANTIRO-UPDATE-SIGNATURE-2 line)";
        return false;
    }
    TVersionedSignature s;
    bool name = false, version = false, sha = false, sig = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t eq = lines[i].find('=');
        // Lines without "=" and keys not named below are skipped. The first "=" divides the line,
        // so a value may contain further ones.
        if (eq == std::string::npos) continue;
        const std::string key = lines[i].substr(0, eq), value = lines[i].substr(eq + 1);
        if (key == "name") {
            s.FileName = value;
            name = true;
        } else if (key == "version") {
            s.Version = value;
            version = true;
        } else if (key == "sha512") {
            // 128 digits make the 64 bytes required. If a key is repeated the last line counts,
            // but a malformed one ends the parsing at once.
            sha = FromHex(value, s.Sha512) && s.Sha512.size() == 64;
            if (!sha) {
                Error = "the sha512 line is not 128 hexadecimal digits";
                return false;
            }
        } else if (key == "signature") {
            sig = FromHex(value, s.Signature) && s.Signature.size() == Ed25519SignatureBytes;
            if (!sig) {
                Error = "the signature line is not 128 hexadecimal digits";
                return false;
            }
        }
    }
    // The flags record that a line was present, not that it had content: "name=" gets through here
    // and is refused when the signature is verified.
    if (!name || !version || !sha || !sig) {
        Error = "a name, version, sha512 or signature line is missing";
        return false;
    }
    Signature = std::move(s);
    return true;
}

// Applies the same rules as SignVersioned, since a parsed record may hold a name or version that
// the signer would have refused.
bool VerifyVersionedSignature(const std::vector<TPublicKey>& Keys, const TVersionedSignature& Signature) {
    if (Signature.Sha512.size() != 64 || !IsSignableName(Signature.FileName) || !IsSignableVersion(Signature.Version))
        return false;
    return Ed25519Verify(Keys, VersionedSignedMessage(Signature.FileName, Signature.Version, Signature.Sha512),
                         Signature.Signature);
}

// Also bars line breaks, on which the message layout depends. "4.12.0" passes; "4.12-1" fails at
// the hyphen.
bool IsSignableVersion(const std::string& Version) {
    if (Version.empty() || Version.size() > 20) return false;
    for (unsigned char c : Version)
        if (!std::isalnum(c) && c != '.') return false;
    return true;
}

// Returns the first quoted literal, with a doubled quote read as one: 'a''b' gives a'b. An empty
// literal gives the same result as none at all.
std::string VersionOfVersionStatement(const std::string& Statement) {
    const size_t open = Statement.find('\'');
    if (open == std::string::npos) return {};
    std::string value;
    for (size_t i = open + 1; i < Statement.size(); ++i) {
        if (Statement[i] != '\'') {
            value += Statement[i];
        } else if (i + 1 < Statement.size() && Statement[i + 1] == '\'') {
            value += '\'';
            // Skips the second quote of the pair, which would otherwise be taken for the end of
            // the literal.
            ++i;
        } else {
            return value;
        }
    }
    return {};  // the literal is not closed
}

// Error must be empty on entry, because after the archive is closed a non-empty Error is read as
// the sign of failure. An empty result comes with a reason in Error.
std::string PackageScriptVersion(const std::string& Path, std::string& Error) {
    int err = 0;
    zip_t* z = zip_open(Path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        // No archive handle exists at this point, so the text has to be made from the bare code.
        zip_error_init_with_code(&ze, err);
        Error = Path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return {};
    }
    std::string text;
    const zip_int64_t index = zip_name_locate(z, "database.sql", ZIP_FL_ENC_RAW);
    zip_stat_t st;
    zip_file_t* f = nullptr;
    if (index < 0) {
        Error = Path + ": the archive holds no database.sql";
    } else if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
               st.size > MaxScriptBytes) {
        Error = Path + ": database.sql cannot be read";
    } else if (!(f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0))) {
        Error = Path + ": " + zip_strerror(z);
    } else {
        // The size has been tested against MaxScriptBytes before this point, so the entry's own
        // figure cannot ask for more than 1 GiB.
        text.resize(st.size);
        const zip_int64_t n = zip_fread(f, text.data(), st.size);
        // A short read is a failure too: the version is taken from the end of the script, the very
        // part that would be missing.
        if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
            Error = Path + ": database.sql cannot be read";
            text.clear();
        }
        zip_fclose(f);
    }
    // Closes the archive without writing anything. It comes after zip_strerror, whose text belongs
    // to the archive.
    zip_discard(z);
    if (!Error.empty()) return {};
    std::vector<std::string> lines;
    size_t start = 0;
    // Runs one step past the end so that a last line without a break is stored too. A "\r\n"
    // counts as two breaks: "a\r\nb" gives "a", an empty line and "b".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    const std::string version = VersionOfVersionStatement(VersionStatement(lines));
    if (version.empty()) Error = Path + ": the last line of database.sql names no version";
    return version;
}

// The kind is judged by FileName, not by Path, so the file may be stored under another name. The
// reason for a failure is dropped; callers see just an empty version.
std::string EmbeddedVersion(const std::string& Path, const std::string& FileName) {
    const std::string lower = LowerAscii(FileName);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".zip") == 0) {
        std::string error;
        return PackageScriptVersion(Path, error);
    }
    return GetFileVersionText(Path);
}

// Goes through the PEM blocks of the file and appends each Ed25519 key to Keys, leaving those
// already there. A private key block contributes its public half; other blocks and key types are
// skipped.
bool LoadPublicKeys(const std::string& Path, std::vector<TPublicKey>& Keys, std::string& Error) {
    std::string text;
    if (!ReadFileText(Path, text, Error)) return false;
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (!bio) {
        Error = OpenSslError("BIO_new_mem_buf");
        return false;
    }
    size_t found = 0;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long len = 0;
        // Ends the loop at the end of the text and also at a block that cannot be read; keys found
        // before it stay.
        if (PEM_read_bio(bio, &name, &header, &data, &len) != 1) break;
        // The d2i functions move the pointer they are given, so they get a copy; data itself is
        // needed for the release below.
        const unsigned char* p = data;
        TPkey key;
        if (std::strcmp(name, "PUBLIC KEY") == 0)
            key.reset(d2i_PUBKEY(nullptr, &p, len));
        else if (std::strcmp(name, "PRIVATE KEY") == 0)
            key.reset(d2i_AutoPrivateKey(nullptr, &p, len));
        TPublicKey raw;
        if (key && RawPublicKey(key.get(), raw)) {
            Keys.push_back(raw);
            ++found;
        }
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    // Running out of blocks is an error to OpenSSL and leaves an entry in the queue.
    ERR_clear_error();
    BIO_free(bio);
    if (!found) {
        Error = Path + ": no Ed25519 key in the file";
        return false;
    }
    return true;
}

struct TFileSigner::TImpl {
    TPkey Key;
};

TFileSigner::TFileSigner() : Impl_(std::make_unique<TImpl>()) {}
// Defined here, where TImpl is complete, because destroying Impl_ needs the full type.
TFileSigner::~TFileSigner() = default;

// Impl_->Key is replaced at the very end, so a failed load keeps the key loaded before.
bool TFileSigner::LoadPrivateKey(const std::string& PemPath, std::string& Error) {
    std::string text;
    if (!ReadFileText(PemPath, text, Error)) return false;
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    TPkey key(bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr);
    BIO_free(bio);
    // Overwrites the key text in this string before the checks, so the error returns below are
    // covered as well. A plain fill before destruction could be optimised away.
    OPENSSL_cleanse(text.data(), text.size());
    if (!key) {
        Error = OpenSslError((PemPath + ": not a PEM private key").c_str());
        return false;
    }
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        Error = PemPath + ": not an Ed25519 key";
        return false;
    }
    Impl_->Key = std::move(key);
    return true;
}

TPublicKey TFileSigner::PublicKey() const {
    // Filled with zeros so that the result has defined content when no key is loaded.
    TPublicKey raw{};
    if (Impl_->Key) RawPublicKey(Impl_->Key.get(), raw);
    return raw;
}

// Path is just where the bytes are read; the name that gets signed is FileName, and the verifier
// must pass the same one.
bool TFileSigner::Sign(const std::string& Path, const std::string& FileName, std::string& Signature,
                       std::string& Error) const {
    if (!Impl_->Key) {
        Error = "no private key loaded";
        return false;
    }
    std::string sha;
    if (!FileSha512(Path, sha, Error)) return false;
    return Ed25519Sign(Impl_->Key.get(), SignedMessage(FileName, sha), Signature, Error);
}

// Name and version are tested before the file is hashed, so bad input fails without reading a
// large file. Signature is assigned only once everything has succeeded.
bool TFileSigner::SignVersioned(const std::string& Path, const std::string& FileName, const std::string& Version,
                                TVersionedSignature& Signature, std::string& Error) const {
    if (!Impl_->Key) {
        Error = "no private key loaded";
        return false;
    }
    if (!IsSignableName(FileName)) {
        Error = "the name holds a control character";
        return false;
    }
    if (!IsSignableVersion(Version)) {
        Error = "version \"" + Version + "\" is not 1 to 20 letters, digits and dots";
        return false;
    }
    TVersionedSignature s;
    s.FileName = FileName;
    s.Version = Version;
    // The hash in the record is the one signed on the next line, so record and signature always
    // belong together.
    if (!FileSha512(Path, s.Sha512, Error)) return false;
    if (!Ed25519Sign(Impl_->Key.get(), VersionedSignedMessage(FileName, Version, s.Sha512), s.Signature, Error))
        return false;
    Signature = std::move(s);
    return true;
}

}  // namespace vantiro
