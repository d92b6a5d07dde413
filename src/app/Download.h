// Downloading update files: libcurl in a worker thread per transfer, the
// caller waiting while dbc::ProcessPendingMessages keeps the window alive.
// Events are delivered on the caller's thread.
//
// Each file is written to a temporary name ("*.part") in the target folder
// and moved into place only when it is complete, its SHA-256 matches the
// catalogue's (when given), its versioned Ed25519 signature (NAME.sig2 at the
// same address) verifies, and the version it is signed as is the catalogue's,
// newer than the installed one and the file's own: a failed, refused or
// stopped download leaves nothing behind. The signature is kept beside the
// file (OUTPUT.sig2), so that the installation can check the file again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/Signature.h"
#include "app/UpdateServer.h"

namespace vantiro {

namespace msg {
inline constexpr const char* DownloadsDone =
    "Os arquivos para atualiza\xe7\xe3o foram baixados. Clique ATUALIZAR O SISTEMA para "
    "iniciar a atualiza\xe7\xe3o.";
inline constexpr const char* DownloadError = "Ocorreu um erro ao baixar o arquivo.";
inline constexpr const char* ConnectionLost = "Sem Conex\xe3o";
inline constexpr const char* HostUnreachable = "Servidor Inacess\xedvel";
inline constexpr const char* DownloadAborted = "O download foi interrompido.";
inline constexpr const char* DownloadsFailed =
    "N\xe3o foi poss\xedvel baixar todos os arquivos ({} com erro). "
    "Clique BAIXAR ARQUIVOS para tentar novamente.";
}  // namespace msg

// "Baixando o arquivo NAME (VERSION) ..."
std::string DownloadingMessage(const std::string& FileName, const std::string& Version);
// The message line of a file discarded because its SHA-256 differs.
std::string HashMismatchMessage(const std::string& FileName);
// The message lines of a file discarded for its signature, of a catalogue row
// without a SHA-256, and of a file larger than the maximum.
std::string SignatureMissingMessage(const std::string& FileName);
std::string SignatureInvalidMessage(const std::string& FileName);
std::string HashMissingMessage(const std::string& FileName);
std::string TooLargeMessage(const std::string& FileName);
// The message lines of a file refused for the version it is signed as.
std::string OtherSignedVersionMessage(const std::string& FileName, const std::string& SignedVersion,
                                      const std::string& CatalogueVersion);
std::string NotNewerMessage(const std::string& FileName, const std::string& SignedVersion,
                            const std::string& InstalledVersion);
std::string OwnVersionMessage(const std::string& FileName, const std::string& OwnVersion,
                              const std::string& SignedVersion);
// The message line of a file of the update folder without its NAME.sig2.
std::string UnsignedUpdateFileMessage(const std::string& FileName);

// Why a signed update file is kept or refused.
enum class TSignedFileVerdict {
    sfOk,
    sfSignatureMissing,   // no NAME.sig2
    sfSignatureInvalid,   // not a signature, of another name or contents, or not by a trusted key
    sfOtherVersion,       // signed as another version than the catalogue's
    sfNotNewer,           // the signed version is not newer than the installed one
    sfOwnVersionDiffers,  // the file's own version is not the signed one
};

// What a file must be signed for.
struct TSignedFileExpectation {
    std::string FileName;          // the catalogue name, which is signed
    std::string CatalogueVersion;  // empty: no catalogue row known, not compared
    std::string InstalledVersion;  // empty: nothing installed, or of no known version
};

struct TSignedFileCheck {
    TSignedFileVerdict Verdict = TSignedFileVerdict::sfSignatureInvalid;
    std::string SignedVersion;  // as the signature names it (once it verified)
    std::string OwnVersion;     // the file's own version, empty when it has none
    std::string Detail;         // why, for a log
};

// The checks of a file at Path whose contents have the SHA-512 Sha512 (raw),
// with the text of its NAME.sig2 (SignatureText; nullptr when there is none):
// the signature verifies under one of Keys for Expect.FileName and these
// contents; the signed version equals the catalogue's and is newer than the
// installed one (versions compared as IsNewerVersion compares them); the
// file's own version (EmbeddedVersion), when it has one, equals the signed one.
TSignedFileCheck CheckSignedFile(const std::vector<TPublicKey>& Keys, const std::string& Path,
                                 const std::string& Sha512, const std::string* SignatureText,
                                 const TSignedFileExpectation& Expect);
// The message line of a refusal; empty for sfOk. InUpdateFolder: the file was
// found in the update folder (its signature missing there, not on the server).
std::string SignedFileMessage(const TSignedFileCheck& Check, const TSignedFileExpectation& Expect, bool InUpdateFolder);

// The installed version of AppDir + FileName: its own version (EmbeddedVersion)
// or, for a file without one (a help file), the version its NAME.sig2 beside
// it records when that signature verifies for it under Keys (the installation
// keeps it there). Empty when the file is missing or of no known version.
std::string InstalledFileVersion(const std::vector<TPublicKey>& Keys, const std::string& AppDir,
                                 const std::string& FileName);

// Whether Url starts with "https://" in any letter case.
bool IsHttpsUrl(const std::string& Url);
// Whether Name is a temporary file of an unfinished download ("*.part").
bool IsPartialDownloadName(const std::string& Name);
// Removes the "*.part" files an interrupted run left in Dir; how many.
int RemovePartialDownloads(const std::string& Dir);
// The folder of the system's trusted certificates (OpenSSL's, SSL_CERT_DIR
// when set); a private CA is trusted in addition to it.
std::string SystemCertificateDir();

// The stored name of a catalogue file: "Update.exe" (exactly, letter case
// included) becomes "Update.exe_novo"; every other name stays.
std::string DownloadOutputName(const std::string& FileName);

// Base address + catalogue file name; the name is percent-encoded and a "/"
// is put between them when the base lacks one.
std::string DownloadUrl(const std::string& BaseUrl, const std::string& FileName);

enum class TDownloadStatus {
    dsOk,
    dsError,             // any other failure (HTTP error status, TLS, disk, ...)
    dsConnectionLost,    // connection broke or stalled during the transfer
    dsHostUnreachable,   // name not resolved, connection refused or timed out
    dsHashMismatch,      // content differs from the catalogue's SHA-256
    dsRefusedName,       // catalogue name is not a plain file name
    dsHashMissing,       // the catalogue row carries no SHA-256 (not fetched)
    dsSignatureMissing,  // no NAME.sig2 beside the file
    dsSignatureInvalid,  // NAME.sig2 does not verify under any trusted key
    dsOtherVersion,      // signed as another version than the catalogue's
    dsNotNewer,          // signed as a version not newer than the installed one
    dsOwnVersion,        // the file's own version is not the signed one
    dsTooLarge,          // larger than MaxFileBytes
    dsAborted,           // stopped by Abort()
};

// The message line of a failed download (the texts of the three
// error events, the hash and name texts for the others); empty for dsOk. The
// version refusals name versions: their line is TDownloadOutcome::Message.
std::string DownloadStatusMessage(TDownloadStatus Status, const std::string& FileName);

struct TDownloadSettings {
    long ConnectTimeoutSeconds = 15;
    // The transfer counts as lost when fewer than LowSpeedBytes per second
    // arrive for LowSpeedSeconds.
    long LowSpeedSeconds = 30;
    long LowSpeedBytes = 1024;
    // Whole transfer of one file, connection included.
    long TimeoutSeconds = 3600;
    // Largest file accepted (announced or received).
    uint64_t MaxFileBytes = 1024ull * 1024 * 1024;
    // Private CA (PEM) for HTTPS, trusted in addition to the system's CAs.
    // Certificates are always verified.
    std::string CaFile;
    // Keys trusted besides the built-in one, which is always trusted.
    std::vector<TPublicKey> ExtraPublicKeys;
    std::string UserAgent = "Vantiro Update";
    // How often the waiting caller pumps pending messages and reports progress.
    std::chrono::milliseconds PollInterval{50};
};

struct TDownloadProgress {
    std::string FileName;
    std::string Version;
    uint64_t BytesDone = 0;
    uint64_t BytesTotal = 0;  // 0 while unknown
    int Percent = 0;          // 0 to 100
};

struct TDownloadRequest {
    std::string Url;
    std::string OutputPath;
    std::string FileName;          // the catalogue name: progress message and signature
    std::string Version;           // the catalogue's: progress message, and the version
                                   // the file must be signed as (empty: not compared)
    std::string InstalledVersion;  // the signed version must be newer (empty: nothing
                                   // installed, not compared)
    std::string Sha256;            // expected hash (hex, any case); empty: not checked
};

struct TDownloadOutcome {
    TDownloadStatus Status = TDownloadStatus::dsError;
    std::string Detail;   // the library's own text, for a log
    std::string Message;  // the message line of a failure (DownloadStatusMessage,
                          // or the version refusal's with its versions)
    uint64_t Bytes = 0;
    long HttpStatus = 0;
};

// The download component: one GET into one file, in a worker thread, the
// caller waiting.
class THttpDownloader {
public:
    explicit THttpDownloader(TDownloadSettings Settings = {});

    // Progress of the current file, on the caller's thread; at least once at
    // the start (0 %) and once at the end of a complete file (100 %).
    std::function<void(const TDownloadProgress&)> OnProgress;
    // A failed download (never for dsOk), on the caller's thread.
    std::function<void(TDownloadStatus Status, const std::string& Detail)> OnError;

    // Fetches Request.Url and Request.Url + ".sig2"; the file is kept only when
    // CheckSignedFile accepts it, and its signature is then stored beside it
    // (OutputPath + ".sig2").
    TDownloadOutcome Download(const TDownloadRequest& Request);

    // Stops the running download at once (dsAborted) and every later one until
    // ClearAbort(). Safe from any thread, and from the handlers above.
    void Abort();
    void ClearAbort();
    bool AbortRequested() const { return Abort_.load(); }

    const TDownloadSettings& Settings() const { return Settings_; }
    // The built-in key followed by the extra ones.
    const std::vector<TPublicKey>& TrustedKeys() const { return Keys_; }

private:
    TDownloadSettings Settings_;
    std::vector<TPublicKey> Keys_;
    std::atomic<bool> Abort_{false};
    std::mutex WakeMutex_;
    void* Multi_ = nullptr;  // the running transfer's multi handle, under WakeMutex_
};

struct TFileDownload {
    TVersionRow Row;
    TVersionDecision Decision = TVersionDecision::vdCurrent;
    bool Attempted = false;
    std::string OutputPath;
    TDownloadOutcome Outcome;
};

struct TDownloadStepResult {
    std::vector<TFileDownload> Files;  // one per catalogue row, in order
    bool Logged = false;               // the "Arquivos Baixados" entry was written
    std::string ErrorText;             // the log entry failed: show it in a message box;
                                       // "3 - Atualizar o Sistema" stays disabled
    bool Aborted = false;              // stopped by Abort(): no final message, no log
    int Downloaded() const;
    int Failed() const;
};

// The handler of button "2 - Baixar Arquivos", without the window: every row
// the check found newer or missing is fetched into UpdateDir; then the final
// message line and the access-log entry. The workflow enables
// "3 - Atualizar o Sistema" unless ErrorText is set.
class TDownloadStep {
public:
    explicit TDownloadStep(THttpDownloader& Downloader);

    std::function<void(const std::string& Text)> OnMessage;  // the message line
    std::function<void(int Percent)> OnGauge;                // the progress gauge
    // Writes the "Arquivos Baixados" access-log entry; its exceptions end up
    // in ErrorText. Unassigned: nothing is logged.
    std::function<void(const std::string& Description)> OnLogAccess;
    // A catalogue row without tx_sha256 is refused unless this is set.
    bool AllowMissingHash = false;

    TDownloadStepResult Run(const std::vector<TVersionRow>& Rows, const std::string& AppDir,
                            const std::string& UpdateDir, const std::string& DownloadBaseUrl,
                            const std::string& InstalledVersion);

private:
    void Message(const std::string& Text);
    THttpDownloader& Downloader_;
};

// Lower-case hex SHA-256 of a file; empty when it cannot be read.
std::string FileSha256(const std::string& Path);

}  // namespace vantiro
