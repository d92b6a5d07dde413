// Detached Ed25519 signatures of the update files.
//
// The publisher signs every file it puts on the download server with
// `vantiro-update sign --key PRIVATE_KEY FILE...`, which writes FILE.sig (the
// 64 signature bytes) beside it. The updater fetches NAME.sig beside NAME and
// keeps the file only when the signature verifies under the key built into the
// program or under an extra key of the deployment settings.
//
// What is signed is not the file itself but a short message naming it:
//   "VANTIRO-UPDATE-SIGNATURE-1\n" + file name + "\n" + SHA-512 of the contents
// so that the file can be hashed while it arrives (Ed25519 signs a whole
// message at once) and a signed file cannot be served under another name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantiro {

inline constexpr size_t Ed25519PublicKeyBytes = 32;
inline constexpr size_t Ed25519SignatureBytes = 64;
using TPublicKey = std::array<uint8_t, Ed25519PublicKeyBytes>;

// The publisher's key, built into the program.
const TPublicKey& BuiltInPublicKey();

// The message signed for a file named FileName whose contents have the SHA-512
// digest Sha512 (64 raw bytes).
std::string SignedMessage(const std::string& FileName, const std::string& Sha512);

// Raw SHA-512 of a file's contents; false when it cannot be read.
bool FileSha512(const std::string& Path, std::string& Sha512, std::string& Error);

// True when Signature (64 raw bytes) is a valid signature of the message of
// FileName and Sha512 under one of Keys.
bool VerifyFileSignature(const std::vector<TPublicKey>& Keys, const std::string& FileName, const std::string& Sha512,
                         const std::string& Signature);

// The Ed25519 public keys of a PEM file ("-----BEGIN PUBLIC KEY-----" blocks;
// a private key stands for its public half). False, with a reason, when the
// file cannot be read or holds no Ed25519 key.
bool LoadPublicKeys(const std::string& Path, std::vector<TPublicKey>& Keys, std::string& Error);

// The publisher's side: an Ed25519 private key read from a PEM file.
class TFileSigner {
public:
    TFileSigner();
    ~TFileSigner();
    TFileSigner(const TFileSigner&) = delete;
    TFileSigner& operator=(const TFileSigner&) = delete;

    bool LoadPrivateKey(const std::string& PemPath, std::string& Error);
    TPublicKey PublicKey() const;
    // The signature of the file at Path under the name FileName.
    bool Sign(const std::string& Path, const std::string& FileName, std::string& Signature, std::string& Error) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};

}  // namespace vantiro
