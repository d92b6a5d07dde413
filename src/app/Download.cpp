/*
 * Fetches update files over HTTP or HTTPS and moves one to its output path only after the size,
 * signature and version checks, and the hash check where a hash was given. The download step walks
 * the catalogue rows, decides which need fetching and calls the downloader for these one at a
 * time. The downloader transfers the file and then its signature on a worker thread, while the
 * calling thread polls atomic counters, reports progress and pumps messages. The body goes to a
 * temporary file beside the target until it is accepted. An abort sets a flag seen by both
 * threads, which stays set until cleared.
 */
#include "app/Download.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "engine/model/dbcPlatform.h"
#include "app/uFuncoes.h"

namespace vantiro {

namespace fs = std::filesystem;

std::string DownloadingMessage(const std::string& FileName, const std::string& Version) {
    return "Baixando o arquivo " + FileName + " (" + Version + ") ...";
}

std::string HashMismatchMessage(const std::string& FileName) {
    // The escapes are single Latin-1 bytes. The literal is split after \xfa because the next
    // letter, d, is a hex digit and would be read as part of the escape.
    return "O arquivo " + FileName +
           " foi descartado: o conte\xfa"
           "do baixado n\xe3o confere com o servidor de "
           "atualiza\xe7\xe3o.";
}

std::string SignatureMissingMessage(const std::string& FileName) {
    return "O arquivo " + FileName +
           " foi descartado: o servidor de atualiza\xe7\xe3o n\xe3o tem a sua assinatura "
           "digital.";
}

std::string SignatureInvalidMessage(const std::string& FileName) {
    return "O arquivo " + FileName + " foi descartado: a assinatura digital n\xe3o confere.";
}

std::string HashMissingMessage(const std::string& FileName) {
    return "O arquivo " + FileName +
           " foi recusado: o servidor de atualiza\xe7\xe3o n\xe3o informou o seu resumo "
           "SHA-256.";
}

std::string TooLargeMessage(const std::string& FileName) {
    return "O arquivo " + FileName + " foi descartado: \xe9 maior que o tamanho m\xe1ximo permitido.";
}

std::string OtherSignedVersionMessage(const std::string& FileName, const std::string& SignedVersion,
                                      const std::string& CatalogueVersion) {
    return "O arquivo " + FileName + " foi descartado: est\xe1 assinado como vers\xe3o " + SignedVersion +
           ", e n\xe3o como a vers\xe3o " + CatalogueVersion + " do servidor de atualiza\xe7\xe3o.";
}

std::string NotNewerMessage(const std::string& FileName, const std::string& SignedVersion,
                            const std::string& InstalledVersion) {
    return "O arquivo " + FileName + " foi descartado: a vers\xe3o assinada " + SignedVersion +
           " n\xe3o \xe9 mais nova que a vers\xe3o instalada " + InstalledVersion + ".";
}

std::string OwnVersionMessage(const std::string& FileName, const std::string& OwnVersion,
                              const std::string& SignedVersion) {
    return "O arquivo " + FileName + " foi descartado: a sua vers\xe3o " + OwnVersion +
           " n\xe3o confere com a vers\xe3o assinada " + SignedVersion + ".";
}

std::string UnsignedUpdateFileMessage(const std::string& FileName) {
    return "O arquivo " + FileName +
           " foi descartado: a pasta de atualiza\xe7\xe3o n\xe3o tem a sua assinatura digital.";
}

namespace {

// Equality comes from two ordering tests: neither version may be newer than the other. An empty
// version, or any answer but "N", counts as different.
bool SameVersion(const std::string& A, const std::string& B) {
    return !A.empty() && !B.empty() && IsNewerVersion(A, B) == "N" && IsNewerVersion(B, A) == "N";
}

}  // namespace

// Sha512 holds raw digest bytes, not hex. The tests run from the signature's form to its name,
// contents and key, and only then to the versions, so SignedVersion is filled from a signature
// that has verified. An empty version in Expect switches off the test that uses it.
TSignedFileCheck CheckSignedFile(const std::vector<TPublicKey>& Keys, const std::string& Path,
                                 const std::string& Sha512, const std::string* SignatureText,
                                 const TSignedFileExpectation& Expect) {
    TSignedFileCheck c;
    // A null pointer means there is no signature at all; an empty text is not the same and goes on
    // to the parser.
    if (!SignatureText) {
        c.Verdict = TSignedFileVerdict::sfSignatureMissing;
        c.Detail = Expect.FileName + VersionedSignatureSuffix + " is missing";
        return c;
    }
    TVersionedSignature sig;
    std::string error;
    // This return and the next three leave Verdict at its initial value and explain themselves
    // through Detail alone.
    if (!ParseSignatureFile(*SignatureText, sig, error)) {
        c.Detail = Expect.FileName + VersionedSignatureSuffix + ": " + error;
        return c;
    }
    // Ties the signature to the name, so that a file validly signed under one name is not accepted
    // under another.
    if (sig.FileName != Expect.FileName) {
        c.Detail = Expect.FileName + VersionedSignatureSuffix + " is signed for " + sig.FileName;
        return c;
    }
    if (sig.Sha512 != Sha512) {
        c.Detail = Expect.FileName + VersionedSignatureSuffix + " is signed for other contents";
        return c;
    }
    if (!VerifyVersionedSignature(Keys, sig)) {
        c.Detail = Expect.FileName + VersionedSignatureSuffix + " does not verify under a trusted key";
        return c;
    }
    c.SignedVersion = sig.Version;
    if (!Expect.CatalogueVersion.empty() && !SameVersion(sig.Version, Expect.CatalogueVersion)) {
        c.Verdict = TSignedFileVerdict::sfOtherVersion;
        c.Detail = "signed as " + sig.Version + ", listed as " + Expect.CatalogueVersion;
        return c;
    }
    // The signed version has to be strictly newer: with 1.4 installed, a file signed as 1.4 is
    // turned down just like one signed as 1.3.
    if (!Expect.InstalledVersion.empty() && IsNewerVersion(Expect.InstalledVersion, sig.Version) != "S") {
        c.Verdict = TSignedFileVerdict::sfNotNewer;
        c.Detail = "signed as " + sig.Version + ", installed " + Expect.InstalledVersion;
        return c;
    }
    // Path may be a temporary name, as it is during a download, so the real name is passed
    // separately. A file that yields no version of its own skips the comparison.
    c.OwnVersion = EmbeddedVersion(Path, Expect.FileName);
    if (!c.OwnVersion.empty() && !SameVersion(c.OwnVersion, sig.Version)) {
        c.Verdict = TSignedFileVerdict::sfOwnVersionDiffers;
        c.Detail = "its own version is " + c.OwnVersion + ", signed as " + sig.Version;
        return c;
    }
    c.Verdict = TSignedFileVerdict::sfOk;
    return c;
}

// InUpdateFolder changes only the wording for a missing signature, which then blames the folder
// instead of the server.
std::string SignedFileMessage(const TSignedFileCheck& Check, const TSignedFileExpectation& Expect,
                              bool InUpdateFolder) {
    const std::string& name = Expect.FileName;
    switch (Check.Verdict) {
        case TSignedFileVerdict::sfOk: return {};
        case TSignedFileVerdict::sfSignatureMissing:
            return InUpdateFolder ? UnsignedUpdateFileMessage(name) : SignatureMissingMessage(name);
        case TSignedFileVerdict::sfSignatureInvalid: return SignatureInvalidMessage(name);
        case TSignedFileVerdict::sfOtherVersion:
            return OtherSignedVersionMessage(name, Check.SignedVersion, Expect.CatalogueVersion);
        case TSignedFileVerdict::sfNotNewer: return NotNewerMessage(name, Check.SignedVersion, Expect.InstalledVersion);
        case TSignedFileVerdict::sfOwnVersionDiffers:
            return OwnVersionMessage(name, Check.OwnVersion, Check.SignedVersion);
    }
    return SignatureInvalidMessage(name);
}

// Prefers the version found in the file itself. Failing that, it takes the version from the
// signature stored beside the file, but only if that signature names this file, matches its
// present contents and verifies. An empty result makes CheckSignedFile skip its test for a newer
// version.
std::string InstalledFileVersion(const std::vector<TPublicKey>& Keys, const std::string& AppDir,
                                 const std::string& FileName) {
    // The two parts are joined without a separator, so AppDir has to end with one.
    const std::string path = AppDir + FileName;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    std::string own = EmbeddedVersion(path, FileName);
    if (!own.empty()) return own;
    std::FILE* f = std::fopen((path + VersionedSignatureSuffix).c_str(), "rb");
    if (!f) return {};
    // Reads at most 4096 bytes and then shrinks the text to the number really read, so no zero
    // padding reaches the parser.
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    TVersionedSignature sig;
    std::string sha, error;
    if (!ParseSignatureFile(text, sig, error) || sig.FileName != FileName || !FileSha512(path, sha, error) ||
        sha != sig.Sha512 || !VerifyVersionedSignature(Keys, sig))
        return {};
    return sig.Version;
}

// Update.exe is stored as Update.exe_novo; other names stay as they are. The comparison is
// case-sensitive.
std::string DownloadOutputName(const std::string& FileName) {
    return FileName == "Update.exe" ? FileName + "_novo" : FileName;
}

// Percent-encodes the name byte by byte: "a b.zip" becomes "a%20b.zip", as the space is 0x20 with
// the halves 2 and 0. A slash is encoded too, so the name stays a single path segment.
std::string DownloadUrl(const std::string& BaseUrl, const std::string& FileName) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = BaseUrl;
    if (url.empty() || url.back() != '/') url += '/';
    // The byte is taken as unsigned because a negative value would be undefined for isalnum and
    // would give a negative index into the hex digits.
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

// Gives the text for a status alone; Download falls back on it when the failing step brought no
// message of its own.
std::string DownloadStatusMessage(TDownloadStatus Status, const std::string& FileName) {
    switch (Status) {
        case TDownloadStatus::dsOk: return {};
        case TDownloadStatus::dsError: return msg::DownloadError;
        case TDownloadStatus::dsConnectionLost: return msg::ConnectionLost;
        case TDownloadStatus::dsHostUnreachable: return msg::HostUnreachable;
        case TDownloadStatus::dsHashMismatch: return HashMismatchMessage(FileName);
        case TDownloadStatus::dsRefusedName: return RefusedFileNameMessage(FileName);
        case TDownloadStatus::dsHashMissing: return HashMissingMessage(FileName);
        case TDownloadStatus::dsSignatureMissing: return SignatureMissingMessage(FileName);
        case TDownloadStatus::dsSignatureInvalid: return SignatureInvalidMessage(FileName);
        case TDownloadStatus::dsOtherVersion:
        case TDownloadStatus::dsNotNewer:
        case TDownloadStatus::dsOwnVersion:  // the outcome's Message names the versions
            return "O arquivo " + FileName + " foi descartado: a vers\xe3o assinada n\xe3o pode ser instalada.";
        case TDownloadStatus::dsTooLarge: return TooLargeMessage(FileName);
        case TDownloadStatus::dsAborted: return msg::DownloadAborted;
    }
    return msg::DownloadError;
}

namespace {

// Several downloaders may be constructed, on different threads too, while curl's global setup
// should run once for the process.
std::once_flag CurlInit;

// The largest signature file read; a real one has 64 bytes.
constexpr size_t MaxSignatureBytes = 4096;

std::string Hex(const unsigned char* Data, unsigned Len) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(Len * 2);
    for (unsigned i = 0; i < Len; ++i) {
        s += hex[Data[i] >> 4];
        s += hex[Data[i] & 15];
    }
    return s;
}

// Drops whitespace and lowers the case so that a hash from the catalogue compares with the
// lowercase output of Hex: " AB 12" becomes "ab12".
std::string NormalizeHash(const std::string& Text) {
    std::string s;
    for (unsigned char c : Text) {
        if (!std::isspace(c)) s += static_cast<char>(std::tolower(c));
    }
    return s;
}

// Owns one OpenSSL digest context, and cannot be copied because two copies would free the same
// context. If the context could not be allocated, updates do nothing and the result is an empty
// string.
class TDigest {
public:
    explicit TDigest(const EVP_MD* Md) : Ctx_(EVP_MD_CTX_new()) {
        if (Ctx_) EVP_DigestInit_ex(Ctx_, Md, nullptr);
    }
    ~TDigest() { EVP_MD_CTX_free(Ctx_); }
    TDigest(const TDigest&) = delete;
    TDigest& operator=(const TDigest&) = delete;
    void Update(const void* Data, size_t Len) {
        if (Ctx_) EVP_DigestUpdate(Ctx_, Data, Len);
    }
    // Finalises the context, so take the result once, through either Raw or HexDigest, and add no
    // data afterwards.
    std::string Raw() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        if (!Ctx_ || EVP_DigestFinal_ex(Ctx_, md, &len) != 1) return {};
        return std::string(reinterpret_cast<char*>(md), len);
    }
    std::string HexDigest() {
        std::string raw = Raw();
        return Hex(reinterpret_cast<const unsigned char*>(raw.data()), static_cast<unsigned>(raw.size()));
    }

private:
    EVP_MD_CTX* Ctx_;
};

// One GET, run by the worker thread; the waiting caller reads Now and Total.
struct TTransfer {
    // These two are atomic because curl's callback writes them on the worker while the caller
    // polls. The plain result fields below have no such protection and are read only after the
    // worker has been joined.
    std::atomic<uint64_t> Now{0};
    std::atomic<uint64_t> Total{0};
    // Where the body goes: a file (hashed on the way) or memory.
    std::FILE* File = nullptr;
    std::string* Memory = nullptr;
    // Set this before the run: left at 0, WriteBody rejects the first byte of any body.
    uint64_t Limit = 0;
    uint64_t Received = 0;
    // The SHA-256 is compared with the catalogue's hash, the SHA-512 with the signed one. Both are
    // fed only when the body goes to a file.
    TDigest Sha256{EVP_sha256()};
    TDigest Sha512{EVP_sha512()};
    const std::atomic<bool>* Abort = nullptr;
    // Results.
    bool WriteFailed = false;
    bool TooLarge = false;
    bool Aborted = false;
    CURLcode Code = CURLE_OK;
    long Http = 0;
    bool Connected = false;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
    std::string SetupError;
};

// Runs on the worker. Returning fewer bytes than were offered makes curl stop with a write error,
// so the flags record which of the two reasons it was.
size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* t = static_cast<TTransfer*>(User);
    size_t n = Size * Count;
    // Counting here also covers a server that announces no length. With a limit of 4096 and 4000
    // bytes received, a block of 200 is refused whole, while one of 96 still fits.
    if (t->Received + n > t->Limit) {
        t->TooLarge = true;
        return 0;
    }
    t->Received += n;
    if (t->Memory) {
        t->Memory->append(Data, n);
        return n;
    }
    if (std::fwrite(Data, 1, n, t->File) != n) {
        t->WriteFailed = true;
        return 0;
    }
    t->Sha256.Update(Data, n);
    t->Sha512.Update(Data, n);
    return n;
}

// A non-zero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK. curl gives 0 as
// the total while the size is unknown, and the caller then shows 0 percent.
int TransferInfo(void* User, curl_off_t DlTotal, curl_off_t DlNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<TTransfer*>(User);
    t->Total.store(DlTotal > 0 ? static_cast<uint64_t>(DlTotal) : 0);
    t->Now.store(DlNow > 0 ? static_cast<uint64_t>(DlNow) : 0);
    return t->Abort && t->Abort->load() ? 1 : 0;
}

// Runs one transfer through a multi handle, so that Wake can interrupt its
// waiting at once. Register publishes the handle (nullptr when done).
void RunTransfer(TTransfer& T, const std::string& Url, const TDownloadSettings& S,
                 const std::function<void(CURLM*)>& Register) {
    CURL* c = curl_easy_init();
    CURLM* m = c ? curl_multi_init() : nullptr;
    if (!c || !m) {
        if (c) curl_easy_cleanup(c);
        T.Code = CURLE_FAILED_INIT;
        T.SetupError = "curl_easy_init failed";
        return;
    }
    bool https = IsHttpsUrl(Url);
    curl_easy_setopt(c, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never downgrade from HTTPS on a redirect.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // Statuses of 400 and above end as CURLE_HTTP_RETURNED_ERROR instead of delivering the error
    // page as the body. Download relies on that code to recognise a missing signature.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // The transfer runs on a worker thread, and curl's signal-based timeouts would affect the
    // whole process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!S.CaFile.empty()) {
        // The private CA is added to the system's store, not put in its place.
        curl_easy_setopt(c, CURLOPT_CAINFO, S.CaFile.c_str());
        std::string dir = SystemCertificateDir();
        if (!dir.empty()) curl_easy_setopt(c, CURLOPT_CAPATH, dir.c_str());
#ifdef _WIN32
        curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
    curl_easy_setopt(c, CURLOPT_USERAGENT, S.UserAgent.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, S.ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, S.TimeoutSeconds);
    // These two work together: a transfer slower than LowSpeedBytes per second for LowSpeedSeconds
    // ends as a timeout, which Classify then sorts.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, S.LowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, S.LowSpeedBytes);
    // Lets curl refuse a file whose announced size is over the limit before its body arrives;
    // WriteBody does the counting where no size is announced.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(T.Limit));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &T);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &T);
    // curl calls the progress function only when this option is 0; without it neither the counters
    // nor the abort test there would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, T.ErrorBuffer);

    curl_multi_add_handle(m, c);
    Register(m);
    int running = 1;
    T.Code = CURLE_OK;
    while (running) {
        // Tested before the first wait, because an abort that came before the handle was
        // registered had nothing to wake and left only the flag.
        if (T.Abort && T.Abort->load()) {
            T.Aborted = true;
            T.Code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        CURLMcode mc = curl_multi_perform(m, &running);
        // Waits up to a second, but returns early on network activity or when Abort wakes the
        // handle.
        if (mc == CURLM_OK && running) mc = curl_multi_poll(m, nullptr, 0, 1000, nullptr);
        if (mc != CURLM_OK) {
            T.Code = CURLE_FAILED_INIT;
            T.SetupError = curl_multi_strerror(mc);
            break;
        }
    }
    if (!running) {
        int left = 0;
        // The loop above shows only that the transfer has stopped. Its own result, such as a
        // timeout or an HTTP error, comes with the CURLMSG_DONE message.
        while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) T.Code = msg->data.result;
        }
    }
    // TransferInfo may have noticed the abort first; curl then finished by itself and the loop's
    // own branch never ran.
    if (T.Code == CURLE_ABORTED_BY_CALLBACK && T.Abort && T.Abort->load()) T.Aborted = true;
    // Has to come before the cleanup. Abort uses the registered handle under the same mutex, so
    // once this call returns it can no longer wake a handle that is about to be destroyed.
    Register(nullptr);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &T.Http);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
    // The connect time stays 0 when no connection was made; a response code is taken as proof of
    // one as well.
    T.Connected = connectTime > 0 || T.Http != 0;
    // libcurl wants this order: detach the easy handle, free it, then free the multi handle.
    curl_multi_remove_handle(m, c);
    curl_easy_cleanup(c);
    curl_multi_cleanup(m);
}

// An abort and an exceeded limit are tested first because curl reports them only as a stopped
// callback or a failed write, which the switch would turn into a plain dsError.
TDownloadStatus Classify(const TTransfer& T) {
    if (T.Aborted) return TDownloadStatus::dsAborted;
    if (T.TooLarge || T.Code == CURLE_FILESIZE_EXCEEDED) return TDownloadStatus::dsTooLarge;
    if (T.Code == CURLE_OK && !T.WriteFailed) return TDownloadStatus::dsOk;
    switch (T.Code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return TDownloadStatus::dsHostUnreachable;
        // The same code covers two cases: a timeout while still connecting means the host was not
        // reached, one in the middle of the body means the connection was lost.
        case CURLE_OPERATION_TIMEDOUT:
            return T.Connected ? TDownloadStatus::dsConnectionLost : TDownloadStatus::dsHostUnreachable;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2_STREAM: return TDownloadStatus::dsConnectionLost;
        default: return TDownloadStatus::dsError;
    }
}

std::string Detail(const TTransfer& T) {
    if (!T.SetupError.empty()) return T.SetupError;
    if (T.TooLarge) return "larger than the maximum file size";
    return T.ErrorBuffer[0] ? T.ErrorBuffer : curl_easy_strerror(T.Code);
}

// A fresh name beside Path that nobody else uses; the file is created.
std::FILE* CreateTemporary(const std::string& Path, std::string& TempPath) {
    // The generator is shared by all calls, so the mutex guards each draw from it.
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    for (int i = 0; i < 100; ++i) {
        uint64_t r;
        {
            std::lock_guard lock(m);
            r = rng();
        }
        // Keeps the low 48 bits as twelve hex digits: a value of 255 for a.zip gives
        // a.zip.0000000000ff.part. The ending is the one IsPartialDownloadName looks for.
        TempPath = fmt::format("{}.{:012x}.part", Path, r & 0xffffffffffffULL);
        // The x mode fails if the file exists, so checking and creating are one step. Only a name
        // collision is worth another try; any other error ends the loop, and errno is left for the
        // caller's message.
        if (std::FILE* f = std::fopen(TempPath.c_str(), "wbx")) return f;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

}  // namespace

bool IsHttpsUrl(const std::string& Url) {
    static const char prefix[] = "https://";
    if (Url.size() < sizeof prefix - 1) return false;
    for (size_t i = 0; i + 1 < sizeof prefix; ++i) {
        if (std::tolower(static_cast<unsigned char>(Url[i])) != prefix[i]) return false;
    }
    return true;
}

// The name must be longer than the ending: "a.part" counts, a bare ".part" does not.
bool IsPartialDownloadName(const std::string& Name) {
    return Name.size() > 5 && Name.compare(Name.size() - 5, 5, ".part") == 0;
}

// Looks at the folder itself, not at subfolders, and cannot tell a leftover from a download in
// progress, so don't run it on a folder being downloaded into. A folder that can't be read gives
// 0, and files that can't be removed are not counted.
int RemovePartialDownloads(const std::string& Dir) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(Dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc) || !IsPartialDownloadName(it->path().filename().string())) continue;
        std::error_code rmEc;
        if (fs::remove(it->path(), rmEc)) ++removed;
    }
    return removed;
}

// The environment variable that OpenSSL itself consults comes first; an empty value counts as
// unset.
std::string SystemCertificateDir() {
    const char* env = std::getenv(X509_get_default_cert_dir_env());
    return env && *env ? env : X509_get_default_cert_dir();
}

THttpDownloader::THttpDownloader(TDownloadSettings Settings) : Settings_(std::move(Settings)) {
    std::call_once(CurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Keys_.push_back(BuiltInPublicKey());
    // Reads the member, as the parameter has been moved from. A key that is already in the list,
    // the built-in one included, is not added twice.
    for (const TPublicKey& k : Settings_.ExtraPublicKeys) {
        if (std::find(Keys_.begin(), Keys_.end(), k) == Keys_.end()) Keys_.push_back(k);
    }
}

// May be called from another thread. The flag is set before the wake-up so that the loop finds it,
// and the mutex keeps the handle from being cleaned up between the test and the call. The flag
// outlasts the download: until ClearAbort, further calls to Download return dsAborted at once.
void THttpDownloader::Abort() {
    std::lock_guard lock(WakeMutex_);
    Abort_.store(true);
    if (Multi_) curl_multi_wakeup(static_cast<CURLM*>(Multi_));
}

void THttpDownloader::ClearAbort() { Abort_.store(false); }

// Blocks until the file is in place or discarded, and calls the handlers on the caller's thread.
// Multi_ has room for one handle, so one object serves one download at a time.
TDownloadOutcome THttpDownloader::Download(const TDownloadRequest& Request) {
    TDownloadOutcome out;
    // Each failure from here on leaves through this lambda: it fills the outcome, uses the status
    // text if no message was given, and tells OnError before the caller gets the result.
    auto fail = [&](TDownloadStatus Status, std::string Detail, std::string Message = {}) {
        out.Status = Status;
        out.Detail = std::move(Detail);
        out.Message = Message.empty() ? DownloadStatusMessage(Status, Request.FileName) : std::move(Message);
        if (OnError) OnError(Status, out.Detail);
        return out;
    };
    if (Abort_.load()) return fail(TDownloadStatus::dsAborted, "stopped");

    TDownloadProgress progress;
    progress.FileName = Request.FileName;
    progress.Version = Request.Version;
    if (OnProgress) OnProgress(progress);

    std::string tempPath;
    TTransfer t;
    t.Limit = Settings_.MaxFileBytes;
    t.Abort = &Abort_;
    // Created in the target's folder, so the rename at the end does not have to cross file
    // systems.
    t.File = CreateTemporary(Request.OutputPath, tempPath);
    if (!t.File)
        return fail(TDownloadStatus::dsError,
                    fmt::format("cannot create {}: {}", Request.OutputPath, std::strerror(errno)));
    TTransfer sig;
    std::string signature;
    sig.Memory = &signature;
    sig.Limit = MaxSignatureBytes;
    sig.Abort = &Abort_;

    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    auto registerMulti = [this](CURLM* M) {
        std::lock_guard lock(WakeMutex_);
        Multi_ = M;
    };
    std::thread worker([&] {
        RunTransfer(t, Request.Url, Settings_, registerMulti);
        // The signature is fetched only once the file has arrived. Otherwise sig keeps its initial
        // values, which Classify would take for dsOk, so the file's own status has to be tested
        // first below.
        if (Classify(t) == TDownloadStatus::dsOk)
            RunTransfer(sig, Request.Url + VersionedSignatureSuffix, Settings_, registerMulti);
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_all();
    });

    uint64_t shownNow = 0;
    uint64_t shownTotal = 0;
    try {
        for (;;) {
            bool finished;
            {
                std::unique_lock lock(doneMutex);
                // Wakes at once when the worker is done, otherwise after PollInterval, so that
                // messages are pumped and progress is shown during a long transfer.
                finished = doneCv.wait_for(lock, Settings_.PollInterval, [&] { return done; });
            }
            if (finished) break;
            dbc::ProcessPendingMessages();
            uint64_t now = t.Now.load();
            uint64_t total = t.Total.load();
            if ((now != shownNow || total != shownTotal) && OnProgress && !Abort_.load()) {
                shownNow = now;
                shownTotal = total;
                progress.BytesDone = now;
                progress.BytesTotal = total;
                // 50 of 200 bytes gives 25; the result is capped at 100, and an unknown total
                // gives 0 instead of a division by zero.
                progress.Percent = total ? static_cast<int>(std::min<uint64_t>(100, now * 100 / total)) : 0;
                OnProgress(progress);
            }
        }
    } catch (...) {
        // A handler raised: stop the transfer, leave nothing behind.
        Abort();
        // The worker uses local variables of this function, and destroying a thread that was not
        // joined would end the program, so the exception has to wait for it.
        worker.join();
        // Closed before the removal because Windows does not delete a file that is open this way.
        std::fclose(t.File);
        std::error_code ignored;
        fs::remove(tempPath, ignored);
        throw;
    }
    worker.join();

    // fclose writes out what is still buffered, so a full disk may show only here, after each
    // fwrite has succeeded.
    bool closedOk = std::fclose(t.File) == 0;
    t.File = nullptr;
    std::error_code ec;
    out.HttpStatus = t.Http;
    out.Bytes = t.Received;
    auto discard = [&](TDownloadStatus Status, std::string Detail, std::string Message = {}) {
        std::error_code ignored;
        fs::remove(tempPath, ignored);
        return fail(Status, std::move(Detail), std::move(Message));
    };

    TDownloadStatus status = Classify(t);
    if (status == TDownloadStatus::dsOk && !closedOk)
        return discard(TDownloadStatus::dsError, fmt::format("cannot write {}", tempPath));
    if (status != TDownloadStatus::dsOk)
        return discard(status, t.WriteFailed ? fmt::format("cannot write {}", tempPath) : Detail(t));

    std::string digest = t.Sha256.HexDigest();
    // A request without a hash skips this comparison; the signature check below still applies.
    if (!Request.Sha256.empty() && NormalizeHash(Request.Sha256) != digest)
        return discard(TDownloadStatus::dsHashMismatch,
                       fmt::format("SHA-256 {} expected, {} received", NormalizeHash(Request.Sha256), digest));

    // The signature: missing when the server has none, else it must verify
    // for the catalogue's version, newer than the installed one.
    TDownloadStatus sigStatus = Classify(sig);
    if (sigStatus == TDownloadStatus::dsAborted) return discard(sigStatus, "stopped");
    // An HTTP error status for the signature's address counts as missing. A lost connection or an
    // unreachable host keeps its own status, as it says nothing about whether the signature
    // exists.
    const bool sigMissing = sigStatus != TDownloadStatus::dsOk && sig.Code == CURLE_HTTP_RETURNED_ERROR;
    if (sigStatus == TDownloadStatus::dsTooLarge)
        return discard(TDownloadStatus::dsSignatureInvalid,
                       fmt::format("{}{} is not a signature", Request.FileName, VersionedSignatureSuffix));
    if (sigStatus != TDownloadStatus::dsOk && !sigMissing)
        return discard(sigStatus, Request.FileName + VersionedSignatureSuffix + ": " + Detail(sig));
    TSignedFileExpectation expect{Request.FileName, Request.Version, Request.InstalledVersion};
    // The check runs on the temporary file, before anything appears under the final name. The
    // SHA-512 was gathered while the body arrived, so the file is not read again for it.
    const TSignedFileCheck check =
        CheckSignedFile(Keys_, tempPath, t.Sha512.Raw(), sigMissing ? nullptr : &signature, expect);
    switch (check.Verdict) {
        case TSignedFileVerdict::sfOk: break;
        case TSignedFileVerdict::sfSignatureMissing:
            return discard(TDownloadStatus::dsSignatureMissing,
                           fmt::format("{}{}: HTTP {}", Request.FileName, VersionedSignatureSuffix, sig.Http));
        case TSignedFileVerdict::sfSignatureInvalid: return discard(TDownloadStatus::dsSignatureInvalid, check.Detail);
        case TSignedFileVerdict::sfOtherVersion:
            return discard(TDownloadStatus::dsOtherVersion, check.Detail, SignedFileMessage(check, expect, false));
        case TSignedFileVerdict::sfNotNewer:
            return discard(TDownloadStatus::dsNotNewer, check.Detail, SignedFileMessage(check, expect, false));
        case TSignedFileVerdict::sfOwnVersionDiffers:
            return discard(TDownloadStatus::dsOwnVersion, check.Detail, SignedFileMessage(check, expect, false));
    }

    // The signature goes beside the file, for the installation's own check.
    const std::string sigPath = Request.OutputPath + VersionedSignatureSuffix;
    {
        // Written before the rename, so that the new file does not stand at its final name without
        // its signature. If the rename then fails, the signature is removed again.
        std::FILE* f = std::fopen(sigPath.c_str(), "wb");
        bool written = f && std::fwrite(signature.data(), 1, signature.size(), f) == signature.size();
        if (f && std::fclose(f) != 0) written = false;
        if (!written) {
            std::error_code ignored;
            fs::remove(sigPath, ignored);
            return discard(TDownloadStatus::dsError, fmt::format("cannot write {}", sigPath));
        }
    }
    fs::rename(tempPath, Request.OutputPath, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(sigPath, ignored);
        return discard(TDownloadStatus::dsError,
                       fmt::format("cannot move {} into place: {}", Request.OutputPath, ec.message()));
    }
    // If the size can't be read back, the count of received bytes set earlier stays.
    uint64_t size = fs::file_size(Request.OutputPath, ec);
    if (!ec) out.Bytes = size;
    if (OnProgress) {
        progress.BytesDone = out.Bytes;
        // Without an announced length the total is still 0; the larger value makes it match the
        // bytes done, for example 500 of 500.
        progress.BytesTotal = std::max<uint64_t>(t.Total.load(), out.Bytes);
        progress.Percent = 100;
        OnProgress(progress);
    }
    out.Status = TDownloadStatus::dsOk;
    return out;
}

int TDownloadStepResult::Downloaded() const {
    return static_cast<int>(std::count_if(Files.begin(), Files.end(), [](const TFileDownload& f) {
        return f.Attempted && f.Outcome.Status == TDownloadStatus::dsOk;
    }));
}

// A refused row counts although it was never attempted. With one row refused, one hash mismatch
// and one success, this gives 2 and Downloaded gives 1.
int TDownloadStepResult::Failed() const {
    return static_cast<int>(std::count_if(Files.begin(), Files.end(), [](const TFileDownload& f) {
        return f.Decision == TVersionDecision::vdRefused || (f.Attempted && f.Outcome.Status != TDownloadStatus::dsOk);
    }));
}

TDownloadStep::TDownloadStep(THttpDownloader& Downloader) : Downloader_(Downloader) {}

void TDownloadStep::Message(const std::string& Text) {
    if (OnMessage) OnMessage(Text);
}

// Handles the rows in order and goes on after a failed one; an abort ends the run early, without
// the closing message or the access log entry.
TDownloadStepResult TDownloadStep::Run(const std::vector<TVersionRow>& Rows, const std::string& AppDir,
                                       const std::string& UpdateDir, const std::string& DownloadBaseUrl,
                                       const std::string& InstalledVersion) {
    TDownloadStepResult result;
    // The step's own handlers for the component's events while it runs.
    struct TRestore {
        // Moves the caller's handlers aside and puts them back in the destructor, so they return
        // after an early exit or an exception too. D has to be declared first, since the other two
        // members are initialised from it.
        THttpDownloader& D;
        decltype(D.OnProgress) Progress = std::move(D.OnProgress);
        decltype(D.OnError) Error = std::move(D.OnError);
        ~TRestore() {
            D.OnProgress = std::move(Progress);
            D.OnError = std::move(Error);
        }
    } restore{Downloader_};
    // Points to the row being downloaded, so that the progress handler can name it; null between
    // downloads.
    const TVersionRow* current = nullptr;
    Downloader_.OnProgress = [&](const TDownloadProgress& p) {
        // The name part of the source address, as the operator knows it.
        Message(DownloadingMessage(current ? current->FileName : p.FileName, p.Version));
        if (OnGauge) OnGauge(p.Percent);
    };
    // A failure's message line is the outcome's, shown once the download returned.
    Downloader_.OnError = [](TDownloadStatus, const std::string&) {};

    std::error_code dirError;
    fs::create_directories(UpdateDir, dirError);  // normally there already
    for (const TVersionRow& row : Rows) {
        if (Downloader_.AbortRequested()) {
            result.Aborted = true;
            return result;
        }
        TFileDownload file;
        file.Row = row;
        file.Decision = DecideVersionRow(row, AppDir, InstalledVersion);
        // Has to come before the output path is built, so that a refused name is not used in a
        // path that gets removed or written.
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
        // Clears earlier copies and their signatures, so that a failed download does not leave an
        // old file that looks like the new one. For Update.exe the two names differ; for other
        // files they are the same and the second round finds nothing. A missing file is no error
        // here.
        for (const std::string& stale : {(fs::path(UpdateDir) / row.FileName).string(), file.OutputPath}) {
            fs::remove(stale, ec);
            fs::remove(stale + VersionedSignatureSuffix, ec);
        }

        // Set before the hash test, so that Failed also counts a row turned down for its missing
        // hash.
        file.Attempted = true;
        if (row.Sha256.empty() && !AllowMissingHash) {
            // Nothing is fetched for a row the catalogue does not vouch for.
            file.Outcome.Status = TDownloadStatus::dsHashMissing;
            file.Outcome.Detail = "the catalogue row has no tx_sha256";
            Message(HashMissingMessage(row.FileName));
            result.Files.push_back(std::move(file));
            continue;
        }

        TDownloadRequest req;
        req.Url = DownloadUrl(DownloadBaseUrl, row.FileName);
        req.OutputPath = file.OutputPath;
        req.FileName = row.FileName;
        req.Version = row.Version;
        // A row of type "D" is measured against the version passed to Run; for other types the
        // version is read from the file in AppDir.
        req.InstalledVersion = row.FileType == "D"
                                   ? InstalledVersion
                                   : InstalledFileVersion(Downloader_.TrustedKeys(), AppDir, row.FileName);
        req.Sha256 = row.Sha256;
        current = &row;
        file.Outcome = Downloader_.Download(req);
        current = nullptr;
        // An abort gets no message line; the test at the top of the loop or the one after it
        // reports it through Aborted.
        if (file.Outcome.Status != TDownloadStatus::dsOk && file.Outcome.Status != TDownloadStatus::dsAborted)
            Message(file.Outcome.Message);
        result.Files.push_back(std::move(file));
    }
    // An abort during the last row does not reach the loop's own test again, so it is looked for
    // once more.
    if (Downloader_.AbortRequested()) {
        result.Aborted = true;
        return result;
    }

    int failed = result.Failed();
    if (failed == 0)
        Message(msg::DownloadsDone);
    else
        Message(fmt::format(fmt::runtime(msg::DownloadsFailed), failed));
    try {
        // Logged becomes true only if the handler returned normally. A standard exception from it
        // ends up in ErrorText, and the results of the downloads are still returned.
        if (OnLogAccess) {
            OnLogAccess(access::FilesDownloaded);
            result.Logged = true;
        }
    } catch (const std::exception& e) {
        result.ErrorText = e.what();
    }
    return result;
}

// Reads in blocks, so the file's size does not matter for memory. An empty string means that the
// file could not be opened or read.
std::string FileSha256(const std::string& Path) {
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (!f) return {};
    TDigest sha(EVP_sha256());
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) sha.Update(buf, n);
    // fread returns 0 both at the end and on an error, so the stream is asked which it was, before
    // it is closed.
    bool bad = std::ferror(f);
    std::fclose(f);
    return bad ? std::string() : sha.HexDigest();
}

}  // namespace vantiro
