// Detached Ed25519 signatures of the update files.
//
// The publisher signs every file it puts on the download server with
// `vantiro-update sign --key PRIVATE_KEY FILE...`, which writes two files
// beside it:
//   FILE.sig2  the versioned signature, the one this program reads: a short
//              text naming the file, the version it is signed as, its SHA-512
//              and the signature (see FormatSignatureFile);
//   FILE.sig   the 64 bytes of the first format, over name and hash only, for
//              the programs released before the versioned signature.
// The updater fetches NAME.sig2 beside NAME and keeps the file only when the
// signature verifies under the key built into the program or under an extra
// key of the deployment settings, and the signed version is the one the
// catalogue names and newer than the installed one.
//
// What is signed is not the file itself but a short message naming it:
//   "VANTIRO-UPDATE-SIGNATURE-2\n" + file name + "\n" + version + "\n" +
//   SHA-512 of the contents
// so that the file can be hashed while it arrives (Ed25519 signs a whole
// message at once), a signed file cannot be served under another name, and an
// old signed release cannot be offered as a newer one.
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

// ---- the versioned signature (FILE.sig2) ----

inline constexpr const char* VersionedSignatureSuffix = ".sig2";
// Whether Name is a versioned signature file ("*.sig2").
inline bool IsSignatureFileName(const std::string& Name) {
    return Name.size() > 5 && Name.compare(Name.size() - 5, 5, VersionedSignatureSuffix) == 0;
}

// The contents of a FILE.sig2:
//   VANTIRO-UPDATE-SIGNATURE-2
//   name=Vendas.exe
//   version=2.80.10.0
//   sha512=<128 hex digits>
//   signature=<128 hex digits>
// Lines end with LF (CR LF is read too); lines of other keys are ignored.
struct TVersionedSignature {
    std::string FileName;
    std::string Version;
    std::string Sha512;     // 64 raw bytes
    std::string Signature;  // 64 raw bytes
};

// The message signed for FileName as Version with contents of digest Sha512.
std::string VersionedSignedMessage(const std::string& FileName, const std::string& Version, const std::string& Sha512);
std::string FormatSignatureFile(const TVersionedSignature& Signature);
// False, with a reason, when Text is not a signature file of this format.
bool ParseSignatureFile(const std::string& Text, TVersionedSignature& Signature, std::string& Error);
// True when Signature.Signature is a valid signature of the message of its
// name, version and hash under one of Keys.
bool VerifyVersionedSignature(const std::vector<TPublicKey>& Keys, const TVersionedSignature& Signature);

// A version a file can be signed as: 1 to 20 letters, digits and dots.
bool IsSignableVersion(const std::string& Version);

// The version of the database package's script: the first string literal of
// its version statement (the last line of database.sql that is not blank),
// e.g. 2.81.0.0 of "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.81.0.0');".
// Empty when the line holds no literal.
std::string VersionOfVersionStatement(const std::string& Statement);
// The version of "database.sql" (the name the installation reads) inside the zip archive at
// Path; empty, with a reason, when the archive or its script cannot be read.
std::string PackageScriptVersion(const std::string& Path, std::string& Error);
// The version a file carries itself, by its catalogue name FileName: for an
// archive (".zip", any letter case) the version of its script, for anything
// else the file version of its version resource. Empty when it has none (a
// help file, a file that is not a Windows executable).
std::string EmbeddedVersion(const std::string& Path, const std::string& FileName);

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
    // The versioned signature of the file at Path under the name FileName as
    // Version.
    bool SignVersioned(const std::string& Path, const std::string& FileName, const std::string& Version,
                       TVersionedSignature& Signature, std::string& Error) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};

}  // namespace vantiro
