// A throwaway Ed25519 key pair of the test process, standing in for the
// publisher's: generated at first use, its PEM files in a scratch folder that
// is removed at exit. Files served by the download tests are signed with it,
// and the downloader trusts it as an extra key of the settings.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include "app/Download.h"
#include "app/Signature.h"
#include "server_env.h"
#include "temp_folder.h"

namespace net_test {

struct TTestSigningKey {
    std::unique_ptr<test_support::TTempFolder> Folder;
    std::filesystem::path Dir;
    std::string PrivatePem;  // PKCS#8 PEM of the private key
    std::string PublicPem;   // PEM of the public key
    vantiro::TPublicKey Public{};
};

inline const TTestSigningKey& NewTestSigningKey(TTestSigningKey& K) {
    K.Folder = std::make_unique<test_support::TTempFolder>("signkey", test_support::Env("VANTIRO_TEST_RUN"));
    K.Dir = K.Folder->Path();
    K.PrivatePem = (K.Dir / "private.pem").string();
    K.PublicPem = (K.Dir / "public.pem").string();
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) throw std::runtime_error("Ed25519 key generation failed");
    std::FILE* f = std::fopen(K.PrivatePem.c_str(), "w");
    bool ok = f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (f) std::fclose(f);
    f = std::fopen(K.PublicPem.c_str(), "w");
    ok = ok && f && PEM_write_PUBKEY(f, key) == 1;
    if (f) std::fclose(f);
    size_t len = K.Public.size();
    ok = ok && EVP_PKEY_get_raw_public_key(key, K.Public.data(), &len) == 1;
    EVP_PKEY_free(key);
    if (!ok) throw std::runtime_error("cannot write the test key files");
    return K;
}

// The key pair of this process.
inline const TTestSigningKey& TestSigningKey() {
    static TTestSigningKey key;
    static const TTestSigningKey& made = NewTestSigningKey(key);
    return made;
}

// The signature of the file at Path under the catalogue name Name.
inline std::string SignatureOf(const std::string& Path, const std::string& Name) {
    vantiro::TFileSigner signer;
    std::string error, sig;
    if (!signer.LoadPrivateKey(TestSigningKey().PrivatePem, error) || !signer.Sign(Path, Name, sig, error))
        throw std::runtime_error(error);
    return sig;
}

// The versioned signature file (NAME.sig2 text) of the file at Path under the
// catalogue name Name as Version; an empty Version is the file's own, as
// `sign` takes it.
inline std::string VersionedSignatureOf(const std::string& Path, const std::string& Name,
                                        const std::string& Version = {}) {
    vantiro::TFileSigner signer;
    vantiro::TVersionedSignature sig;
    std::string error;
    const std::string version = Version.empty() ? vantiro::EmbeddedVersion(Path, Name) : Version;
    if (version.empty()) throw std::runtime_error(Path + ": no version of its own to sign it as");
    if (!signer.LoadPrivateKey(TestSigningKey().PrivatePem, error) ||
        !signer.SignVersioned(Path, Name, version, sig, error))
        throw std::runtime_error(error);
    return vantiro::FormatSignatureFile(sig);
}

// Writes Path + ".sig2": the file signed as `sign` signs it (Version as above).
inline void SignBeside(const std::filesystem::path& Path, const std::string& Version = {}) {
    const std::string text = VersionedSignatureOf(Path.string(), Path.filename().string(), Version);
    std::ofstream out(Path.string() + vantiro::VersionedSignatureSuffix, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write the signature of " + Path.string());
}

// Download settings that trust the test key besides the built-in one.
inline vantiro::TDownloadSettings TrustingSettings() {
    vantiro::TDownloadSettings s;
    s.ExtraPublicKeys.push_back(TestSigningKey().Public);
    return s;
}

}  // namespace net_test
