// Downloading update files: libcurl in a worker thread per transfer, the
// caller waiting while dbc::ProcessPendingMessages keeps the window alive.
// Events are delivered on the caller's thread.
//
// Each file is written to a temporary name in the target folder and moved
// into place only when it is complete (and, when the catalogue carries a
// SHA-256, only when it matches): a failed download leaves nothing behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UpdateServer.h"

namespace vantiro {

namespace msg {
inline constexpr const char* DownloadsDone =
    "Os arquivos para atualiza\xe7\xe3o foram baixados. Clique ATUALIZAR O SISTEMA para "
    "iniciar a atualiza\xe7\xe3o.";
inline constexpr const char* DownloadError = "Ocorreu um erro ao baixar o arquivo.";
inline constexpr const char* ConnectionLost = "Sem Conex\xe3o";
inline constexpr const char* HostUnreachable = "Servidor Inacess\xedvel";
}  // namespace msg

// "Baixando o arquivo NAME (VERSION) ..."
std::string DownloadingMessage(const std::string& FileName, const std::string& Version);
// The message line of a file discarded because its SHA-256 differs.
std::string HashMismatchMessage(const std::string& FileName);

// The stored name of a catalogue file: "Update.exe" (exactly, letter case
// included) becomes "Update.exe_novo"; every other name stays.
std::string DownloadOutputName(const std::string& FileName);

// Base address + catalogue file name; the name is percent-encoded and a "/"
// is put between them when the base lacks one.
std::string DownloadUrl(const std::string& BaseUrl, const std::string& FileName);

enum class TDownloadStatus {
    dsOk,
    dsError,            // any other failure (HTTP error status, TLS, disk, ...)
    dsConnectionLost,   // connection broke or stalled during the transfer
    dsHostUnreachable,  // name not resolved, connection refused or timed out
    dsHashMismatch,     // content differs from the catalogue's SHA-256
    dsRefusedName,      // catalogue name is not a plain file name
};

// The message line of a failed download (the texts of the three
// error events, the hash and name texts for the others); empty for dsOk.
std::string DownloadStatusMessage(TDownloadStatus Status, const std::string& FileName);

struct TDownloadSettings {
    long ConnectTimeoutSeconds = 15;
    // The transfer counts as lost when fewer than LowSpeedBytes per second
    // arrive for LowSpeedSeconds.
    long LowSpeedSeconds = 30;
    long LowSpeedBytes = 1;
    // Extra CA bundle (PEM) for HTTPS; empty: the system's. Certificates are
    // always verified.
    std::string CaFile;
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
    std::string FileName;  // for the progress message
    std::string Version;   // for the progress message
    std::string Sha256;    // expected hash (hex, any case); empty: not checked
};

struct TDownloadOutcome {
    TDownloadStatus Status = TDownloadStatus::dsError;
    std::string Detail;  // the library's own text, for a log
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

    TDownloadOutcome Download(const TDownloadRequest& Request);

    const TDownloadSettings& Settings() const { return Settings_; }

private:
    TDownloadSettings Settings_;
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
    std::function<void(int Percent)> OnGauge;                 // the progress gauge
    // Writes the "Arquivos Baixados" access-log entry; its exceptions end up
    // in ErrorText. Unassigned: nothing is logged.
    std::function<void(const std::string& Description)> OnLogAccess;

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
