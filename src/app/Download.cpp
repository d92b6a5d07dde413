#include "Download.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include "dbcPlatform.h"
#include "uFuncoes.h"

namespace vantiro {

namespace fs = std::filesystem;

std::string DownloadingMessage(const std::string& FileName, const std::string& Version)
{
    return "Baixando o arquivo " + FileName + " (" + Version + ") ...";
}

std::string HashMismatchMessage(const std::string& FileName)
{
    return "O arquivo " + FileName +
           " foi descartado: o conte\xfa" "do baixado n\xe3o confere com o servidor de "
           "atualiza\xe7\xe3o.";
}

std::string DownloadOutputName(const std::string& FileName)
{
    return FileName == "Update.exe" ? FileName + "_novo" : FileName;
}

std::string DownloadUrl(const std::string& BaseUrl, const std::string& FileName)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = BaseUrl;
    if (url.empty() || url.back() != '/')
        url += '/';
    for (unsigned char c : FileName) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string DownloadStatusMessage(TDownloadStatus Status, const std::string& FileName)
{
    switch (Status) {
    case TDownloadStatus::dsOk: return {};
    case TDownloadStatus::dsError: return msg::DownloadError;
    case TDownloadStatus::dsConnectionLost: return msg::ConnectionLost;
    case TDownloadStatus::dsHostUnreachable: return msg::HostUnreachable;
    case TDownloadStatus::dsHashMismatch: return HashMismatchMessage(FileName);
    case TDownloadStatus::dsRefusedName: return RefusedFileNameMessage(FileName);
    }
    return msg::DownloadError;
}

namespace {

std::once_flag CurlInit;

std::string Hex(const unsigned char* Data, unsigned Len)
{
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(Len * 2);
    for (unsigned i = 0; i < Len; ++i) {
        s += hex[Data[i] >> 4];
        s += hex[Data[i] & 15];
    }
    return s;
}

std::string NormalizeHash(const std::string& Text)
{
    std::string s;
    for (unsigned char c : Text) {
        if (!std::isspace(c))
            s += static_cast<char>(std::tolower(c));
    }
    return s;
}

class TSha256 {
public:
    TSha256() : Ctx_(EVP_MD_CTX_new())
    {
        if (Ctx_)
            EVP_DigestInit_ex(Ctx_, EVP_sha256(), nullptr);
    }
    ~TSha256() { EVP_MD_CTX_free(Ctx_); }
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    void Update(const void* Data, size_t Len)
    {
        if (Ctx_)
            EVP_DigestUpdate(Ctx_, Data, Len);
    }
    std::string HexDigest()
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        if (!Ctx_ || EVP_DigestFinal_ex(Ctx_, md, &len) != 1)
            return {};
        return Hex(md, len);
    }

private:
    EVP_MD_CTX* Ctx_;
};

// What the worker thread and the waiting caller share.
struct TTransfer {
    std::mutex M;
    std::condition_variable Cv;
    bool Done = false;
    std::atomic<uint64_t> Now{0};
    std::atomic<uint64_t> Total{0};
    // Written by the worker before Done, read by the caller after it.
    std::FILE* File = nullptr;
    TSha256 Sha;
    bool WriteFailed = false;
    CURLcode Code = CURLE_OK;
    long Http = 0;
    bool Connected = false;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
    std::string SetupError;
};

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User)
{
    auto* t = static_cast<TTransfer*>(User);
    size_t n = Size * Count;
    if (std::fwrite(Data, 1, n, t->File) != n) {
        t->WriteFailed = true;
        return 0;
    }
    t->Sha.Update(Data, n);
    return n;
}

int TransferInfo(void* User, curl_off_t DlTotal, curl_off_t DlNow, curl_off_t, curl_off_t)
{
    auto* t = static_cast<TTransfer*>(User);
    t->Total.store(DlTotal > 0 ? static_cast<uint64_t>(DlTotal) : 0);
    t->Now.store(DlNow > 0 ? static_cast<uint64_t>(DlNow) : 0);
    return 0;
}

void RunTransfer(TTransfer& T, const TDownloadRequest& R, const TDownloadSettings& S)
{
    CURL* c = curl_easy_init();
    if (!c) {
        T.Code = CURLE_FAILED_INIT;
        T.SetupError = "curl_easy_init failed";
        return;
    }
    bool https = R.Url.rfind("https://", 0) == 0 || R.Url.rfind("HTTPS://", 0) == 0;
    curl_easy_setopt(c, CURLOPT_URL, R.Url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never downgrade from HTTPS on a redirect.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!S.CaFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, S.CaFile.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, S.UserAgent.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, S.ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, S.LowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, S.LowSpeedBytes);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &T);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &T);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, T.ErrorBuffer);

    T.Code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &T.Http);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
    T.Connected = connectTime > 0 || T.Http != 0;
    curl_easy_cleanup(c);
}

TDownloadStatus Classify(const TTransfer& T)
{
    if (T.Code == CURLE_OK && !T.WriteFailed)
        return TDownloadStatus::dsOk;
    switch (T.Code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return TDownloadStatus::dsHostUnreachable;
    case CURLE_OPERATION_TIMEDOUT:
        return T.Connected ? TDownloadStatus::dsConnectionLost
                           : TDownloadStatus::dsHostUnreachable;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2_STREAM:
        return TDownloadStatus::dsConnectionLost;
    default:
        return TDownloadStatus::dsError;
    }
}

// A fresh name beside Path that nobody else uses; the file is created.
std::FILE* CreateTemporary(const std::string& Path, std::string& TempPath)
{
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    for (int i = 0; i < 100; ++i) {
        uint64_t r;
        {
            std::lock_guard lock(m);
            r = rng();
        }
        TempPath = fmt::format("{}.{:012x}.part", Path, r & 0xffffffffffffULL);
        if (std::FILE* f = std::fopen(TempPath.c_str(), "wbx"))
            return f;
        if (errno != EEXIST)
            break;
    }
    return nullptr;
}

}  // namespace

THttpDownloader::THttpDownloader(TDownloadSettings Settings) : Settings_(std::move(Settings))
{
    std::call_once(CurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TDownloadOutcome THttpDownloader::Download(const TDownloadRequest& Request)
{
    TDownloadOutcome out;
    auto fail = [&](TDownloadStatus Status, std::string Detail) {
        out.Status = Status;
        out.Detail = std::move(Detail);
        if (OnError)
            OnError(Status, out.Detail);
        return out;
    };

    TDownloadProgress progress;
    progress.FileName = Request.FileName;
    progress.Version = Request.Version;
    if (OnProgress)
        OnProgress(progress);

    std::string tempPath;
    TTransfer t;
    t.File = CreateTemporary(Request.OutputPath, tempPath);
    if (!t.File)
        return fail(TDownloadStatus::dsError,
                    fmt::format("cannot create {}: {}", Request.OutputPath, std::strerror(errno)));

    std::thread worker([&t, &Request, this] {
        RunTransfer(t, Request, Settings_);
        std::lock_guard lock(t.M);
        t.Done = true;
        t.Cv.notify_all();
    });

    uint64_t shownNow = 0;
    uint64_t shownTotal = 0;
    try {
    for (;;) {
        bool done;
        {
            std::unique_lock lock(t.M);
            done = t.Cv.wait_for(lock, Settings_.PollInterval, [&] { return t.Done; });
        }
        if (done)
            break;
        dbc::ProcessPendingMessages();
        uint64_t now = t.Now.load();
        uint64_t total = t.Total.load();
        if ((now != shownNow || total != shownTotal) && OnProgress) {
            shownNow = now;
            shownTotal = total;
            progress.BytesDone = now;
            progress.BytesTotal = total;
            progress.Percent =
                total ? static_cast<int>(std::min<uint64_t>(100, now * 100 / total)) : 0;
            OnProgress(progress);
        }
    }
    } catch (...) {
        // A handler raised: let the transfer end, leave nothing behind.
        worker.join();
        std::fclose(t.File);
        std::error_code ignored;
        fs::remove(tempPath, ignored);
        throw;
    }
    worker.join();

    bool closedOk = std::fclose(t.File) == 0;
    t.File = nullptr;
    std::error_code ec;
    out.HttpStatus = t.Http;
    out.Bytes = t.Now.load();

    TDownloadStatus status = Classify(t);
    if (status == TDownloadStatus::dsOk && !closedOk)
        status = TDownloadStatus::dsError;
    if (status != TDownloadStatus::dsOk) {
        fs::remove(tempPath, ec);
        std::string detail = t.ErrorBuffer[0] ? t.ErrorBuffer : curl_easy_strerror(t.Code);
        if (!t.SetupError.empty())
            detail = t.SetupError;
        if (t.WriteFailed || !closedOk)
            detail = fmt::format("cannot write {}", tempPath);
        return fail(status, detail);
    }

    std::string digest = t.Sha.HexDigest();
    if (!Request.Sha256.empty() && NormalizeHash(Request.Sha256) != digest) {
        fs::remove(tempPath, ec);
        return fail(TDownloadStatus::dsHashMismatch,
                    fmt::format("SHA-256 {} expected, {} received", NormalizeHash(Request.Sha256),
                                digest));
    }

    fs::rename(tempPath, Request.OutputPath, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tempPath, ignored);
        return fail(TDownloadStatus::dsError,
                    fmt::format("cannot move {} into place: {}", Request.OutputPath,
                                ec.message()));
    }
    uint64_t size = fs::file_size(Request.OutputPath, ec);
    if (!ec)
        out.Bytes = size;
    if (OnProgress) {
        progress.BytesDone = out.Bytes;
        progress.BytesTotal = std::max<uint64_t>(t.Total.load(), out.Bytes);
        progress.Percent = 100;
        OnProgress(progress);
    }
    out.Status = TDownloadStatus::dsOk;
    return out;
}

int TDownloadStepResult::Downloaded() const
{
    return static_cast<int>(std::count_if(Files.begin(), Files.end(), [](const TFileDownload& f) {
        return f.Attempted && f.Outcome.Status == TDownloadStatus::dsOk;
    }));
}

int TDownloadStepResult::Failed() const
{
    return static_cast<int>(std::count_if(Files.begin(), Files.end(), [](const TFileDownload& f) {
        return f.Decision == TVersionDecision::vdRefused ||
               (f.Attempted && f.Outcome.Status != TDownloadStatus::dsOk);
    }));
}

TDownloadStep::TDownloadStep(THttpDownloader& Downloader) : Downloader_(Downloader) {}

void TDownloadStep::Message(const std::string& Text)
{
    if (OnMessage)
        OnMessage(Text);
}

TDownloadStepResult TDownloadStep::Run(const std::vector<TVersionRow>& Rows,
                                       const std::string& AppDir, const std::string& UpdateDir,
                                       const std::string& DownloadBaseUrl,
                                       const std::string& InstalledVersion)
{
    TDownloadStepResult result;
    // The step's own handlers for the component's events while it runs.
    struct TRestore {
        THttpDownloader& D;
        decltype(D.OnProgress) Progress = std::move(D.OnProgress);
        decltype(D.OnError) Error = std::move(D.OnError);
        ~TRestore()
        {
            D.OnProgress = std::move(Progress);
            D.OnError = std::move(Error);
        }
    } restore{Downloader_};
    const TVersionRow* current = nullptr;
    Downloader_.OnProgress = [&](const TDownloadProgress& p) {
        // The name part of the source address, as the operator knows it.
        Message(DownloadingMessage(current ? current->FileName : p.FileName, p.Version));
        if (OnGauge)
            OnGauge(p.Percent);
    };
    Downloader_.OnError = [&](TDownloadStatus Status, const std::string&) {
        Message(DownloadStatusMessage(Status, current ? current->FileName : std::string()));
    };

    std::error_code dirError;
    fs::create_directories(UpdateDir, dirError);  // normally there already
    for (const TVersionRow& row : Rows) {
        TFileDownload file;
        file.Row = row;
        file.Decision = DecideVersionRow(row, AppDir, InstalledVersion);
        if (file.Decision == TVersionDecision::vdRefused) {
            file.Outcome.Status = TDownloadStatus::dsRefusedName;
            Message(RefusedFileNameMessage(row.FileName));
            result.Files.push_back(std::move(file));
            continue;
        }
        if (!NeedsDownload(file.Decision)) {
            result.Files.push_back(std::move(file));
            continue;
        }
        file.OutputPath = (fs::path(UpdateDir) / DownloadOutputName(row.FileName)).string();
        std::error_code ec;
        fs::remove(fs::path(UpdateDir) / row.FileName, ec);
        fs::remove(file.OutputPath, ec);

        TDownloadRequest req;
        req.Url = DownloadUrl(DownloadBaseUrl, row.FileName);
        req.OutputPath = file.OutputPath;
        req.FileName = row.FileName;
        req.Version = row.Version;
        req.Sha256 = row.Sha256;
        current = &row;
        file.Attempted = true;
        file.Outcome = Downloader_.Download(req);
        current = nullptr;
        result.Files.push_back(std::move(file));
    }

    int failed = result.Failed();
    if (failed == 0) {
        Message(msg::DownloadsDone);
    } else {
        Message(fmt::format("N\xe3o foi poss\xedvel baixar todos os arquivos ({} com erro). "
                            "Clique BAIXAR ARQUIVOS para tentar novamente.",
                            failed));
    }
    try {
        if (OnLogAccess) {
            OnLogAccess(access::FilesDownloaded);
            result.Logged = true;
        }
    } catch (const std::exception& e) {
        result.ErrorText = e.what();
    }
    return result;
}

std::string FileSha256(const std::string& Path)
{
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (!f)
        return {};
    TSha256 sha;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        sha.Update(buf, n);
    bool bad = std::ferror(f);
    std::fclose(f);
    return bad ? std::string() : sha.HexDigest();
}

}  // namespace vantiro
