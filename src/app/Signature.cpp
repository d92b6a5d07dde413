/*
 * Signs files and checks such signatures with Ed25519 keys through OpenSSL. What is signed is not
 * the file itself but a short message holding a fixed prefix, the file name and the file's SHA-512
 * digest. Sign and VerifyFileSignature both build it with SignedMessage, so the two sides cannot
 * drift apart. A verifier gets the digest from FileSha512 and passes it in with the keys it
 * accepts; a signer has to call LoadPrivateKey before Sign. Apart from verification, which only
 * answers true or false, a failing operation puts its reason in Error.
 */
#include "Signature.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace vantiro {

namespace {

// Part of every signed message, so changing one byte, the line feed included, makes all existing
// signatures fail. It also ties a signature to this use, since the same key signing other data
// would not produce this beginning.
constexpr const char* MessagePrefix = "VANTIRO-UPDATE-SIGNATURE-1\n";

// The publisher's public key; its private half is kept by the publisher.
//   -----BEGIN PUBLIC KEY-----
//   MCowBQYDK2VwAyEAaB2De9B2cDMGjwnMWEjh4RJtOntIn8HLTrdVXZVnaQw=
//   -----END PUBLIC KEY-----
constexpr TPublicKey BuiltInKey = {0x68, 0x1d, 0x83, 0x7b, 0xd0, 0x76, 0x70, 0x33, 0x06, 0x8f, 0x09,
                                   0xcc, 0x58, 0x48, 0xe1, 0xe1, 0x12, 0x6d, 0x3a, 0x7b, 0x48, 0x9f,
                                   0xc1, 0xcb, 0x4e, 0xb7, 0x55, 0x5d, 0x95, 0x67, 0x69, 0x0c};

// Reports the oldest queued OpenSSL error and drops the rest, so that leftovers do not turn up in
// a later message. With an empty queue What stands alone.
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

bool RawPublicKey(EVP_PKEY* Key, TPublicKey& Out) {
    // The type is tested first because other key types have no raw form of this size. len goes in
    // as the room available and comes back as the bytes written.
    if (EVP_PKEY_get_base_id(Key) != EVP_PKEY_ED25519) return false;
    size_t len = Out.size();
    return EVP_PKEY_get_raw_public_key(Key, Out.data(), &len) == 1 && len == Out.size();
}

// Keeps at most 1 MiB: after 256 full chunks of 4096 bytes the size test ends the loop, and the
// rest of a longer file is ignored without an error. The limit also keeps the length within the
// int that BIO_new_mem_buf takes.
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

}  // namespace

const TPublicKey& BuiltInPublicKey() { return BuiltInKey; }

// Sha512 is the raw 64-byte digest, not hexadecimal text. For "setup.exe" the message has 27 + 9 +
// 1 + 64 = 101 bytes. With the prefix and the digest of fixed length, the name between them can be
// read in only one way.
std::string SignedMessage(const std::string& FileName, const std::string& Sha512) {
    return MessagePrefix + FileName + "\n" + Sha512;
}

// Feeds the file to the digest in pieces, so its size does not matter; an empty file gives the
// digest of no data. Sha512 is assigned only on success.
bool FileSha512(const std::string& Path, std::string& Sha512, std::string& Error) {
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (!f) {
        Error = Path + ": " + std::strerror(errno);
        return false;
    }
    TMdCtx ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) == 1;
    // Static to keep 64 KiB off the stack, and one per thread so that parallel calls do not
    // overwrite each other's data.
    static thread_local char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) ok = EVP_DigestUpdate(ctx.get(), buf, n) == 1;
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

// Accepts the signature when any one of Keys verifies it, which lets several keys be valid side by
// side. An empty Keys gives false; the built-in key counts only if the caller put it in the list.
bool VerifyFileSignature(const std::vector<TPublicKey>& Keys, const std::string& FileName, const std::string& Sha512,
                         const std::string& Signature) {
    if (Signature.size() != Ed25519SignatureBytes || Sha512.size() != 64) return false;
    const std::string message = SignedMessage(FileName, Sha512);
    for (const TPublicKey& k : Keys) {
        TPkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, k.data(), k.size()));
        TMdCtx ctx(EVP_MD_CTX_new());
        if (!key || !ctx) continue;
        // Ed25519 takes no separate digest, hence the null type, and works on the whole message in
        // one call. The result is compared with 1 because OpenSSL may also return negative values
        // for errors.
        bool ok =
            EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
            EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(Signature.data()), Signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
        // A key that does not fit may leave errors in the queue; they must not show up in a later
        // OpenSslError.
        ERR_clear_error();
        if (ok) return true;
    }
    return false;
}

// Adds to Keys without emptying it, so file keys can join those already there. A private key block
// is accepted too and contributes its public half; blocks of other kinds or key types are skipped.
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
        // Running out of blocks is reported as an error as well, which is why the queue is cleared
        // after the loop.
        if (PEM_read_bio(bio, &name, &header, &data, &len) != 1) break;
        // The d2i functions move the pointer they are given forward, so a copy is passed and data
        // stays valid for OPENSSL_free.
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
// Defaulted here, where TImpl is complete, as the deleter of std::unique_ptr requires.
TFileSigner::~TFileSigner() = default;

bool TFileSigner::LoadPrivateKey(const std::string& PemPath, std::string& Error) {
    std::string text;
    if (!ReadFileText(PemPath, text, Error)) return false;
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    // With no callback given, OpenSSL's default one asks for the passphrase on the terminal if the
    // key is encrypted.
    TPkey key(bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr);
    BIO_free(bio);
    // The BIO reads directly from text instead of copying it, so the overwriting has to wait until
    // the key is parsed.
    OPENSSL_cleanse(text.data(), text.size());
    if (!key) {
        Error = OpenSslError((PemPath + ": not a PEM private key").c_str());
        return false;
    }
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        Error = PemPath + ": not an Ed25519 key";
        return false;
    }
    // Stored only after every check, so a failed load leaves a previously loaded key in use.
    Impl_->Key = std::move(key);
    return true;
}

TPublicKey TFileSigner::PublicKey() const {
    TPublicKey raw{};
    if (Impl_->Key) RawPublicKey(Impl_->Key.get(), raw);
    return raw;
}

// Path is the file that gets hashed, FileName the name that goes into the message. They may
// differ, but the verifier has to pass the same FileName or the signature does not match.
bool TFileSigner::Sign(const std::string& Path, const std::string& FileName, std::string& Signature,
                       std::string& Error) const {
    if (!Impl_->Key) {
        Error = "no private key loaded";
        return false;
    }
    std::string sha;
    if (!FileSha512(Path, sha, Error)) return false;
    const std::string message = SignedMessage(FileName, sha);
    TMdCtx ctx(EVP_MD_CTX_new());
    unsigned char sig[Ed25519SignatureBytes];
    size_t len = sizeof sig;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, Impl_->Key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size()) !=
            1) {
        Error = OpenSslError("Ed25519 signing");
        return false;
    }
    Signature.assign(reinterpret_cast<char*>(sig), len);
    return true;
}

}  // namespace vantiro
