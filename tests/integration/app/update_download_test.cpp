// Downloads against the project's HTTP test server on loopback
// (scripts/http_test_server.py): progress, the three error events, cut and
// stalled connections, hashes, HTTPS verification, and the download step of
// button "2 - Baixar Arquivos" with its file-name and "_novo" rules.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Download.h"
#include "engine/model/dbcPlatform.h"
#include "net_test_env.h"
#include "pe_builder.h"
#include "zip_archive.h"

using namespace vantiro;
using net_test::Cp1252;
namespace fs = std::filesystem;

namespace {

// Counts calls of the "process pending messages" hook while alive.
class TPumpCounter {
public:
    // SetProcessMessagesHook hands back the hook it replaces, which is kept for the destructor.
    // The lambda holds this object's address, so the counter must stay where it was created.
    TPumpCounter() {
        Saved_ = dbc::SetProcessMessagesHook([this] { ++Count; });
    }
    // Puts back the hook from before the constructor, even when a test has installed another one
    // in between. Two tests use the class for just that and leave Count alone.
    ~TPumpCounter() { dbc::SetProcessMessagesHook(Saved_); }
    int Count = 0;

private:
    dbc::TProcessMessagesHook Saved_;
};

// Collects what a downloader reports through its callbacks, in order of arrival, so that a test
// can check the sequence as well as the last state.
struct TRecorder {
    std::vector<TDownloadProgress> Progress;
    std::vector<std::pair<TDownloadStatus, std::string>> Errors;
    // The callbacks keep the recorder's address, so it must outlive the downloads made through D.
    // In the loops a new recorder is attached in each round, replacing callbacks that point to the
    // one already destroyed.
    void Attach(THttpDownloader& D) {
        D.OnProgress = [this](const TDownloadProgress& p) { Progress.push_back(p); };
        D.OnError = [this](TDownloadStatus s, const std::string& d) { Errors.emplace_back(s, d); };
    }
};

// Serves files from Srv and receives them in Out, two separate folders, so a listing of Out shows
// exactly what a download left behind.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the served folder is created, which depends on the test server.
        NET_NEED_HTTP();
        Srv = std::make_unique<net_test::THttpFolder>();
    }
    // Describes one download into Out. An empty Base means the plain folder; a base such as
    // "_cut/1000" makes the server misbehave in that way. Sha256 is left empty, which the
    // downloader accepts but the download step refuses by default.
    TDownloadRequest Request(const std::string& Name, const std::string& Base = {}) {
        TDownloadRequest r;
        r.Url = DownloadUrl(Base.empty() ? Srv->BaseUrl() : Base, Name);
        r.OutputPath = (Out.Path() / Name).string();
        r.FileName = Name;
        // The signature must be for this version, which is why the tests serve their files as
        // "1.0".
        r.Version = "1.0";
        return r;
    }
    std::unique_ptr<net_test::THttpFolder> Srv;
    net_test::TScratchDir Out{"dl"};
};

}  // namespace

// The comparison is exact: another letter case or a trailing space leaves the name unchanged.
TEST(DownloadNames, UpdateExeIsStoredUnderNovoOnlyWhenSpelledExactly) {
    struct TCase {
        const char* Name;
        const char* Stored;
    } cases[] = {
        {"Update.exe", "Update.exe_novo"}, {"update.exe", "update.exe"},   {"UPDATE.EXE", "UPDATE.EXE"},
        {"Update.EXE", "Update.EXE"},      {"Update.exe ", "Update.exe "}, {"Vendas.exe", "Vendas.exe"},
        {"database.zip", "database.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadOutputName(c.Name), c.Stored) << c.Name;
}

TEST(DownloadNames, UrlIsTheBasePlusTheEncodedName) {
    // The first two cases give the same form of address: a slash is added when the base lacks one
    // and not doubled when it has one.
    EXPECT_EQ(DownloadUrl("http://h/sistema/update/", "Vendas.exe"), "http://h/sistema/update/Vendas.exe");
    EXPECT_EQ(DownloadUrl("http://h/sistema/update", "a b.chm"), "http://h/sistema/update/a%20b.chm");
    // Encoding works on the Windows-1252 bytes, so "ó" becomes the single byte %F3 rather than a
    // UTF-8 pair. "#" must become %23, or it would begin a fragment and cut the name short.
    EXPECT_EQ(DownloadUrl("http://h/u/", Cp1252("Relatório#1.exe")), "http://h/u/Relat%F3rio%231.exe");
}

TEST(DownloadNames, OnlyPlainFileNamesAreAccepted) {
    // Dots are fine inside or at the start of a name; "..a" and ".hidden" pass because neither is
    // "." or ".." nor ends in a dot.
    const char* accepted[] = {"Vendas.exe", "database.zip", "Ajuda do Sistema.chm", "a", "Update.exe_novo", "..a",
                              "a..b.exe",   ".hidden"};
    for (const char* n : accepted) EXPECT_TRUE(IsPlainFileName(n)) << n;
    // Besides path separators the list covers what Windows treats specially: a colon for a drive
    // or stream, wildcards, trailing dots and spaces, and device names, which count in any letter
    // case and with an extension ("nul.txt").
    const char* refused[] = {
        "",
        ".",
        "..",
        "../Vendas.exe",
        "..\\Vendas.exe",
        "sub/Vendas.exe",
        "sub\\Vendas.exe",
        "/etc/passwd",
        "\\\\server\\share\\x.exe",
        "C:Vendas.exe",
        "C:\\Windows\\x.exe",
        "Vendas.exe:stream",
        "a\tb.exe",
        "a\nb",
        "x*.exe",
        "x?.exe",
        "a|b",
        "a<b",
        "a>b",
        "a\"b",
        "Vendas.exe.",
        "Vendas.exe ",
        "CON",
        "nul.txt",
        "Com1.exe",
        "LPT9",
        "aux",
    };
    for (const char* n : refused) EXPECT_FALSE(IsPlainFileName(n)) << n;
    // The length is given because a plain literal would end at the NUL byte and test just "a",
    // which is accepted.
    EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
    EXPECT_FALSE(IsPlainFileName(std::string(256, 'a')));
}

TEST(DownloadNames, MessageLinesAreTheSystemsTexts) {
    EXPECT_EQ(DownloadingMessage("Vendas.exe", "2.80.10.0"), "Baixando o arquivo Vendas.exe (2.80.10.0) ...");
    // The second argument does not appear in these three texts; other statuses, such as
    // dsTooLarge, do put the file name in the line.
    EXPECT_EQ(DownloadStatusMessage(TDownloadStatus::dsError, "x"), "Ocorreu um erro ao baixar o arquivo.");
    EXPECT_EQ(DownloadStatusMessage(TDownloadStatus::dsConnectionLost, "x"), Cp1252("Sem Conexão"));
    EXPECT_EQ(DownloadStatusMessage(TDownloadStatus::dsHostUnreachable, "x"), Cp1252("Servidor Inacessível"));
    EXPECT_EQ(std::string(msg::DownloadsDone),
              Cp1252("Os arquivos para atualização foram baixados. Clique ATUALIZAR O SISTEMA "
                     "para iniciar a atualização."));
    EXPECT_EQ(HashMismatchMessage("a.exe"),
              Cp1252("O arquivo a.exe foi descartado: o conteúdo baixado não confere com o "
                     "servidor de atualização."));
    // The control byte 0x01 is shown as "?", so a name from the catalogue cannot put control
    // characters into the message list; the rest of the name is kept for the reader.
    EXPECT_EQ(RefusedFileNameMessage("../a\x01"),
              Cp1252("O arquivo \"../a?\" do servidor de atualização foi recusado: o nome não é "
                     "um nome de arquivo simples."));
}

TEST(DownloadHash, Sha256OfKnownContents) {
    net_test::TScratchDir dir("sha");
    net_test::WriteFile(dir.Path() / "abc", "abc");
    net_test::WriteFile(dir.Path() / "empty", "");
    // The published SHA-256 values for these contents, in lower-case hex.
    EXPECT_EQ(FileSha256((dir.Path() / "abc").string()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(FileSha256((dir.Path() / "empty").string()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // An empty string tells a file that cannot be read from an empty file, which has a hash of its
    // own.
    EXPECT_EQ(FileSha256((dir.Path() / "missing").string()), "");
}

TEST_F(DownloadTest, SeveralFilesArriveWholeWithProgress) {
    // Sizes from nothing to several megabytes; the last is 3 * 1024 * 1024 + 17 = 3145745 bytes,
    // so it does not end on a 1 KiB boundary.
    struct TFile {
        std::string Name;
        std::string Bytes;
    } files[] = {
        {"vazio.txt", ""},
        {"um.bin", "x"},
        {"medio.bin", net_test::RandomBytes(100 * 1024, 1)},
        {"grande.bin", net_test::RandomBytes(3 * 1024 * 1024 + 17, 2)},
    };
    for (const auto& f : files) Srv->Put(f.Name, f.Bytes, "1.0");

    // One downloader fetches the files in turn, so state left over from one transfer would show in
    // the next.
    THttpDownloader d(net_test::TrustingSettings());
    for (const auto& f : files) {
        TRecorder rec;
        rec.Attach(d);
        auto out = d.Download(Request(f.Name));
        EXPECT_EQ(out.Status, TDownloadStatus::dsOk) << f.Name << ": " << out.Detail;
        EXPECT_EQ(out.Bytes, f.Bytes.size());
        EXPECT_EQ(out.HttpStatus, 200);
        EXPECT_EQ(net_test::ReadFile(Out.Path() / f.Name), f.Bytes) << f.Name;
        EXPECT_TRUE(rec.Errors.empty());
        // At least a first and a last report are needed, even for the empty file, where 0 and 100
        // % cannot be derived from a byte count. It also guards front() and back() below.
        ASSERT_GE(rec.Progress.size(), 2u);
        EXPECT_EQ(rec.Progress.front().Percent, 0);
        EXPECT_EQ(rec.Progress.back().Percent, 100);
        EXPECT_EQ(rec.Progress.back().BytesDone, f.Bytes.size());
        // Starts at 1 to compare each report with the one before: neither the bytes nor the
        // percentage may go back.
        for (size_t i = 1; i < rec.Progress.size(); ++i) {
            EXPECT_GE(rec.Progress[i].BytesDone, rec.Progress[i - 1].BytesDone);
            EXPECT_GE(rec.Progress[i].Percent, rec.Progress[i - 1].Percent);
            EXPECT_EQ(rec.Progress[i].FileName, f.Name);
            EXPECT_EQ(rec.Progress[i].Version, "1.0");
        }
    }
    std::vector<std::string> expected;
    for (const auto& f : files) {
        expected.push_back(f.Name);
        // A kept file has its signature file stored next to it.
        expected.push_back(f.Name + ".sig2");
    }
    // ListDir is compared as a whole, so the expected names are put into sorted order first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(net_test::ListDir(Out.Path()), expected) << "no temporary files remain";
}

TEST_F(DownloadTest, TheCallerKeepsTheWindowAliveWhileItWaits) {
    // 40 KiB, one KiB every 20 ms: the transfer takes most of a second.
    std::string bytes = net_test::RandomBytes(40 * 1024, 3);
    Srv->Put("lento.bin", bytes, "1.0");
    THttpDownloader d(net_test::TrustingSettings());
    TRecorder rec;
    rec.Attach(d);
    TPumpCounter pump;
    // 40 pieces at 20 ms make about 800 ms, long enough for the hook to be called several times
    // during the wait.
    auto out = d.Download(Request("lento.bin", Srv->BaseUrl("_drip/20")));
    ASSERT_EQ(out.Status, TDownloadStatus::dsOk) << out.Detail;
    EXPECT_EQ(net_test::ReadFile(Out.Path() / "lento.bin"), bytes);
    EXPECT_GT(pump.Count, 3) << "pending messages processed while waiting";
    // A report counts as partial only if it also knows the full size, 40960 bytes, so the
    // percentage has a real total behind it.
    bool partial = std::any_of(rec.Progress.begin(), rec.Progress.end(), [](const auto& p) {
        return p.Percent > 0 && p.Percent < 100 && p.BytesTotal == 40 * 1024;
    });
    EXPECT_TRUE(partial) << "progress between 0 and 100 % was reported";
}

TEST_F(DownloadTest, EachFailureGivesItsEventAndLeavesNothingBehind) {
    std::string bytes = net_test::RandomBytes(200 * 1024, 4);
    Srv->Put("arquivo.bin", bytes, "1.0");
    // Nothing listens on this port, so the connection itself fails; that is a different status
    // from a connection that is made and then breaks.
    std::string closed = "http://127.0.0.1:" + std::to_string(net_test::ClosedLoopbackPort()) + "/x/";
    // Three groups: an HTTP error answer gives dsError, a transfer that breaks or goes silent
    // gives dsConnectionLost, and a host that takes no connection gives dsHostUnreachable. The
    // file exists for the later cases, so the failure comes from the base address and not from the
    // name.
    struct TCase {
        std::string Label;
        std::string Base;
        std::string Name;
        TDownloadStatus Status;
        std::string Message;
    } cases[] = {
        {"404 of a missing file", Srv->BaseUrl(), "nao-existe.bin", TDownloadStatus::dsError,
         "Ocorreu um erro ao baixar o arquivo."},
        {"404 answered", Srv->BaseUrl("_status/404"), "arquivo.bin", TDownloadStatus::dsError,
         "Ocorreu um erro ao baixar o arquivo."},
        {"500 answered", Srv->BaseUrl("_status/500"), "arquivo.bin", TDownloadStatus::dsError,
         "Ocorreu um erro ao baixar o arquivo."},
        {"connection cut mid-body", Srv->BaseUrl("_cut/100000"), "arquivo.bin", TDownloadStatus::dsConnectionLost,
         Cp1252("Sem Conexão")},
        {"connection cut before the body", Srv->BaseUrl("_cut/0"), "arquivo.bin", TDownloadStatus::dsConnectionLost,
         Cp1252("Sem Conexão")},
        {"stalled mid-body", Srv->BaseUrl("_stall/50000"), "arquivo.bin", TDownloadStatus::dsConnectionLost,
         Cp1252("Sem Conexão")},
        {"no answer at all", Srv->BaseUrl("_slow/5000"), "arquivo.bin", TDownloadStatus::dsConnectionLost,
         Cp1252("Sem Conexão")},
        {"nothing listening", closed, "arquivo.bin", TDownloadStatus::dsHostUnreachable,
         Cp1252("Servidor Inacessível")},
    };
    TDownloadSettings settings = net_test::TrustingSettings();
    // Shortens the wait in the silent cases, which end when too little has arrived for this many
    // seconds.
    settings.LowSpeedSeconds = 1;
    THttpDownloader d(settings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        TRecorder rec;
        rec.Attach(d);
        auto out = d.Download(Request(c.Name, c.Base));
        EXPECT_EQ(out.Status, c.Status) << out.Detail;
        // Exactly one event for a failure: neither silence nor a second report for the same
        // download.
        ASSERT_EQ(rec.Errors.size(), 1u);
        EXPECT_EQ(rec.Errors[0].first, c.Status);
        EXPECT_EQ(DownloadStatusMessage(rec.Errors[0].first, c.Name), c.Message);
        // A failed transfer may have reported part of its progress, or none, but must not have
        // shown 100 %.
        EXPECT_TRUE(rec.Progress.empty() || rec.Progress.back().Percent < 100);
        // Out is shared by the cases, so a leftover is caught in the case that made it.
        EXPECT_TRUE(net_test::ListDir(Out.Path()).empty()) << "a failed download leaves no file";
    }
}

TEST_F(DownloadTest, ADownloadThatFailsDoesNotTouchAnOlderCompleteFile) {
    // The downloader itself only ever replaces a file with a complete one.
    Srv->Put("arquivo.bin", net_test::RandomBytes(100 * 1024, 5), "1.0");
    // Stands in for a complete file from an earlier download under the same name.
    net_test::WriteFile(Out.Path() / "arquivo.bin", "anterior");
    THttpDownloader d(net_test::TrustingSettings());
    // The connection ends after 1000 of 102400 bytes, so a downloader that wrote straight to the
    // output path would have destroyed the older file by then.
    auto out = d.Download(Request("arquivo.bin", Srv->BaseUrl("_cut/1000")));
    EXPECT_EQ(out.Status, TDownloadStatus::dsConnectionLost);
    // Neither a temporary file nor a signature file has been added.
    EXPECT_EQ(net_test::ListDir(Out.Path()), std::vector<std::string>{"arquivo.bin"});
    EXPECT_EQ(net_test::ReadFile(Out.Path() / "arquivo.bin"), "anterior");
}

TEST_F(DownloadTest, TheCataloguesHashDecidesWhetherTheFileIsKept) {
    std::string bytes = net_test::RandomBytes(64 * 1024, 6);
    Srv->Put("m.exe", bytes, "1.0");
    // The reference hash is taken from a file holding the same bytes, which is removed again so
    // that Out starts empty.
    net_test::WriteFile(Out.Path() / "ref", bytes);
    std::string good = FileSha256((Out.Path() / "ref").string());
    fs::remove(Out.Path() / "ref");
    std::string upper = good;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    std::string bad = good;
    // Changes one digit and is sure to differ: "0" becomes "1", anything else becomes "0".
    bad[10] = bad[10] == '0' ? '1' : '0';

    // An empty hash means that there is nothing to compare. Letter case does not matter, but 63
    // correct digits are a mismatch, and text that is no hash is not treated as an absent one.
    struct TCase {
        std::string Hash;
        TDownloadStatus Status;
    } cases[] = {
        {"", TDownloadStatus::dsOk},
        {good, TDownloadStatus::dsOk},
        {upper, TDownloadStatus::dsOk},
        {bad, TDownloadStatus::dsHashMismatch},
        {good.substr(0, 63), TDownloadStatus::dsHashMismatch},
        {"not a hash", TDownloadStatus::dsHashMismatch},
    };
    THttpDownloader d(net_test::TrustingSettings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hash);
        std::error_code ec;
        // Clears what an accepted case left, so a later rejected case can expect an empty folder.
        // The error_code overload keeps a failed removal from throwing.
        fs::remove(Out.Path() / "m.exe", ec);
        fs::remove(Out.Path() / "m.exe.sig2", ec);
        TRecorder rec;
        rec.Attach(d);
        auto req = Request("m.exe");
        req.Sha256 = c.Hash;
        auto out = d.Download(req);
        EXPECT_EQ(out.Status, c.Status) << out.Detail;
        if (c.Status == TDownloadStatus::dsOk) {
            EXPECT_EQ(net_test::ReadFile(Out.Path() / "m.exe"), bytes);
            EXPECT_TRUE(rec.Errors.empty());
        } else {
            // The signature is valid in these cases too, so the catalogue's hash alone is enough
            // to reject the file.
            EXPECT_TRUE(net_test::ListDir(Out.Path()).empty());
            ASSERT_EQ(rec.Errors.size(), 1u);
            EXPECT_EQ(rec.Errors[0].first, TDownloadStatus::dsHashMismatch);
        }
    }
}

TEST_F(DownloadTest, HttpsVerifiesTheServersCertificate) {
    NET_NEED_ENV("VANTIRO_TEST_HTTPS_URL", "VANTIRO_TEST_HTTPS_CA");
    std::string bytes = net_test::RandomBytes(10000, 7);
    Srv->Put("seguro.bin", bytes, "1.0");

    // Not signed by anyone the system trusts: refused, nothing written.
    THttpDownloader untrusting(net_test::TrustingSettings());
    // TrustingSettings adds the signing key but not the certificate authority, so the connection
    // is refused although the file's signature would pass.
    auto out = untrusting.Download(Request("seguro.bin", Srv->HttpsBaseUrl()));
    EXPECT_EQ(out.Status, TDownloadStatus::dsError) << out.Detail;
    EXPECT_TRUE(net_test::ListDir(Out.Path()).empty());

    TDownloadSettings settings = net_test::TrustingSettings();
    // The one difference from the first attempt, which shows that the certificate was what failed
    // there.
    settings.CaFile = net_test::Env("VANTIRO_TEST_HTTPS_CA");
    THttpDownloader trusting(settings);
    out = trusting.Download(Request("seguro.bin", Srv->HttpsBaseUrl()));
    EXPECT_EQ(out.Status, TDownloadStatus::dsOk) << out.Detail;
    EXPECT_EQ(net_test::ReadFile(Out.Path() / "seguro.bin"), bytes);
}

TEST_F(DownloadTest, RedirectsAreFollowedButNeverFromHttpsToHttp) {
    NET_NEED_ENV("VANTIRO_TEST_HTTPS_URL", "VANTIRO_TEST_HTTPS_CA");
    std::string bytes = net_test::RandomBytes(5000, 10);
    Srv->Put("r.bin", bytes, "1.0");
    std::string http = net_test::Env("VANTIRO_TEST_HTTP_URL");
    std::string port = http.substr(http.rfind(':') + 1);
    // The redirect answers http://127.0.0.1:PORT/ followed by the rest of the path.
    std::string plainBase = Srv->BaseUrl("_redirect/" + port);
    std::string httpsBase = Srv->HttpsBaseUrl();
    httpsBase.insert(httpsBase.find('/', std::string("https://").size()) + 1, "_redirect/" + port + "/");

    TDownloadSettings settings = net_test::TrustingSettings();
    settings.CaFile = net_test::Env("VANTIRO_TEST_HTTPS_CA");
    THttpDownloader d(settings);
    // The counterpart of the HTTPS case: from HTTP to HTTP the same redirect is followed and the
    // file arrives.
    auto out = d.Download(Request("r.bin", plainBase));
    EXPECT_EQ(out.Status, TDownloadStatus::dsOk) << out.Detail;
    EXPECT_EQ(net_test::ReadFile(Out.Path() / "r.bin"), bytes);
    // Both files must go, or the empty listing expected after the refused redirect would fail on
    // them.
    fs::remove(Out.Path() / "r.bin");
    fs::remove(Out.Path() / "r.bin.sig2");

    // The certificate authority is set, so the certificate is not the cause; what is refused is
    // the step from HTTPS down to HTTP.
    out = d.Download(Request("r.bin", httpsBase));
    EXPECT_EQ(out.Status, TDownloadStatus::dsError) << out.Detail;
    EXPECT_TRUE(net_test::ListDir(Out.Path()).empty());
}

TEST_F(DownloadTest, AnOutputFolderThatCannotBeWrittenIsAnError) {
    Srv->Put("a.bin", "abc", "1.0");
    THttpDownloader d(net_test::TrustingSettings());
    TRecorder rec;
    rec.Attach(d);
    auto req = Request("a.bin");
    // The parent folder does not exist and the downloader does not create it. The download step
    // does create its update folder, as the tests that never make it rely on.
    req.OutputPath = (Out.Path() / "no-such-folder" / "a.bin").string();
    auto out = d.Download(req);
    EXPECT_EQ(out.Status, TDownloadStatus::dsError);
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].first, TDownloadStatus::dsError);
}

// ---- the download step --------------------------------------------------

namespace {

// Runs the whole download step with App as the program folder and "update" inside it as the
// target. The server side and the scratch folder come from DownloadTest, though the step writes to
// UpdatePath rather than Out.
class DownloadStepTest : public DownloadTest {
protected:
    // Rows whose Sha256 is "*" carry the hash of the file served under their name.
    TDownloadStepResult RunStep(std::vector<TVersionRow> Rows, const std::string& Base = {}) {
        // Rows is a copy, so the marks can be replaced here. The hash is that of the file as
        // served at this moment, so a test must put its files in place before calling RunStep.
        for (TVersionRow& r : Rows) {
            if (r.Sha256 == "*") r.Sha256 = Srv->Sha256(r.FileName);
        }
        TDownloadSettings settings = net_test::TrustingSettings();
        // Lets the cases with a silent server end soon.
        settings.LowSpeedSeconds = 1;
        // A new downloader and step for each run, so nothing but the folders and the recorded
        // lists carries over between runs.
        THttpDownloader d(settings);
        TDownloadStep step(d);
        step.OnMessage = [this](const std::string& t) { Messages.push_back(t); };
        step.OnGauge = [this](int p) { Gauge.push_back(p); };
        step.AllowMissingHash = AllowMissingHash;
        step.OnLogAccess = [this](const std::string& desc) {
            // Plays an access log that cannot be written; LogError is the text the step should
            // pass on.
            if (!LogError.empty()) throw std::runtime_error(LogError);
            Logged.push_back(desc);
        };
        return step.Run(Rows, App.Dir(), UpdateDir(), Base.empty() ? Srv->BaseUrl() : Base, InstalledVersion);
    }
    // Ends with a separator, unlike UpdatePath, which the tests use for their own file access.
    std::string UpdateDir() const { return (App.Path() / "update").string() + "/"; }
    fs::path UpdatePath() const { return App.Path() / "update"; }
    // Compares whole lines, not parts of them; accented texts must go through Cp1252 first to
    // match.
    bool Saw(const std::string& Message) const {
        return std::find(Messages.begin(), Messages.end(), Message) != Messages.end();
    }

    net_test::TScratchDir App{"app"};
    std::string InstalledVersion = "2.80.1";
    std::vector<std::string> Messages;
    std::vector<int> Gauge;
    std::vector<std::string> Logged;
    // Empty means that logging works; any other text is thrown from OnLogAccess.
    std::string LogError;
    bool AllowMissingHash = false;
};

}  // namespace

// Two of five rows qualify. Update.exe and Manual.chm are missing from the program folder;
// Ajuda.chm and Vendas.exe are present without version information and so not newer; the database
// package equals the installed version.
TEST_F(DownloadStepTest, FetchesWhatIsNewerOrMissingIntoTheUpdateFolder) {
    fs::create_directories(UpdatePath());
    Srv->Put("Update.exe", "novo updater", "3.0.0.0");
    Srv->Put("Manual.chm", "manual", "1.0");
    Srv->Put("Ajuda.chm", "ajuda nova", "9.0");
    Srv->Put("database.zip", "pacote", "2.80.1");
    Srv->Put("Vendas.exe", "vendas", "9.9.9.9");
    net_test::WriteFile(App.Path() / "Ajuda.chm", "ajuda instalada");  // no version info
    net_test::WriteFile(App.Path() / "Vendas.exe", "sem versao");      // no version info
    // A leftover in the update folder does not count as installed: the decision looks at the
    // program folder, so the file is fetched again and replaced.
    net_test::WriteFile(UpdatePath() / "Manual.chm", "velho e pela metade");

    std::vector<TVersionRow> rows = {
        {"UPDATE", "Update.exe", "3.0.0.0", "C", "", "*"},
        {"AJUDA", "Manual.chm", "1.0", "C", "", "*"},
        {"AJUDA", "Ajuda.chm", "9.0", "C", "", "*"},
        {"BASE", "database.zip", "2.80.1", "C", "D", "*"},  // equals InstalledVersion
        {"VENDAS", "Vendas.exe", "9.9.9.9", "", "", "*"},
    };
    auto r = RunStep(rows);
    EXPECT_EQ(net_test::ListDir(UpdatePath()),
              (std::vector<std::string>{"Manual.chm", "Manual.chm.sig2", "Update.exe_novo", "Update.exe_novo.sig2"}));
    // Requested from the server as Update.exe and stored under the other name, with its signature
    // file named to match.
    EXPECT_EQ(net_test::ReadFile(UpdatePath() / "Update.exe_novo"), "novo updater");
    EXPECT_EQ(net_test::ReadFile(UpdatePath() / "Manual.chm"), "manual");
    EXPECT_EQ(r.Downloaded(), 2);
    EXPECT_EQ(r.Failed(), 0);
    // Files has an entry for each row, including those not fetched, so its indexes line up with
    // rows.
    ASSERT_EQ(r.Files.size(), rows.size());
    EXPECT_TRUE(r.Files[0].Attempted);
    EXPECT_FALSE(r.Files[2].Attempted);
    EXPECT_FALSE(r.Files[3].Attempted);

    EXPECT_TRUE(Saw("Baixando o arquivo Update.exe (3.0.0.0) ..."));
    EXPECT_TRUE(Saw("Baixando o arquivo Manual.chm (1.0) ..."));
    EXPECT_FALSE(Saw("Baixando o arquivo Ajuda.chm (9.0) ..."));
    EXPECT_EQ(Messages.back(), msg::DownloadsDone);
    EXPECT_EQ(Gauge.back(), 100);
    EXPECT_EQ(Logged, std::vector<std::string>{"Arquivos Baixados"});
    EXPECT_TRUE(r.Logged);
    EXPECT_TRUE(r.ErrorText.empty());
}

TEST_F(DownloadStepTest, TheNovoRuleMindsTheLetterCase) {
    // Served and stored under the lower-case name, because the rename applies to the exact
    // spelling "Update.exe" alone.
    Srv->Put("update.exe", "minusculo", "3.0");
    auto r = RunStep({{"UPDATE", "update.exe", "3.0", "C", "", "*"}});
    EXPECT_EQ(net_test::ListDir(UpdatePath()), (std::vector<std::string>{"update.exe", "update.exe.sig2"}));
    EXPECT_EQ(r.Downloaded(), 1);
}

TEST_F(DownloadStepTest, TheDatabasePackageFollowsTheInstalledVersion) {
    // One file serves all the cases; they differ in the two versions compared, not in its
    // contents.
    Srv->Put("database.zip", "pacote", "2.80.10");
    // A file of its name in the program folder does not matter either way.
    net_test::WriteFile(App.Path() / "database.zip", "antigo");
    struct TCase {
        std::string Installed;
        std::string Server;
        bool Downloaded;
    } cases[] = {
        {"2.80.1", "2.80.1", false}, {"2.80.1", "2.80.1.0", false}, {"2.80.2", "2.80.1", false},
        {"2.80.1", "2.80.10", true}, {"", "2.80.10", false},  // nothing read from the database: never newer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Installed + " vs " + c.Server);
        std::error_code ec;
        // Removes the folder left by the previous case, so the exists() check below speaks for
        // this run alone.
        fs::remove_all(UpdatePath(), ec);
        InstalledVersion = c.Installed;
        auto r = RunStep({{"BASE", "database.zip", c.Server, "C", "D", "*"}});
        EXPECT_EQ(r.Downloaded(), c.Downloaded ? 1 : 0);
        EXPECT_EQ(fs::exists(UpdatePath() / "database.zip"), c.Downloaded);
    }
}

namespace {

// The module as a string of bytes, ready to be served or written to a file.
std::string ModuleOf(uint16_t A, uint16_t B, uint16_t C, uint16_t D) { return petest::ModuleText(A, B, C, D); }

// A database package whose script records Version on its last line.
std::string PackageOf(const net_test::TScratchDir& Dir, const std::string& Version) {
    // The version is part of the name, so packages of different versions do not overwrite each
    // other in the same folder.
    const fs::path zip = Dir.Path() / ("p" + Version + ".zip");
    test_support::WriteZip(zip, {{"database.sql",
                                  "CREATE TABLE T (A INTEGER);\r\n"
                                  "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('" +
                                      Version + "');\r\n"}});
    return net_test::ReadFile(zip);
}

}  // namespace

// Installed: Vendas.exe 2.80.8.0 and the database 2.80.8.0; the catalogue lists
// Vendas.exe 2.80.10.0 and database.zip 2.81.0.0, and the server answers with
// what each case puts there.
TEST_F(DownloadStepTest, AFileIsKeptOnlyAsTheNewerVersionItWasSignedAs) {
    net_test::TScratchDir work{"pkg"};
    net_test::WriteFile(App.Path() / "Vendas.exe", ModuleOf(2, 80, 8, 0));
    InstalledVersion = "2.80.8.0";
    struct TCase {
        std::string Label;
        std::string File;    // Vendas.exe or database.zip
        std::string Bytes;   // served
        std::string SignAs;  // empty: its own version, as `sign` signs it
        TDownloadStatus Status;
        std::string Message;  // Windows-1252 after Cp1252
    } cases[] = {
        {"the current module", "Vendas.exe", ModuleOf(2, 80, 10, 0), "", TDownloadStatus::dsOk, ""},
        {"the current package", "database.zip", PackageOf(work, "2.81.0.0"), "", TDownloadStatus::dsOk, ""},
        {"an old signed module listed as newer", "Vendas.exe", ModuleOf(2, 80, 7, 0), "",
         TDownloadStatus::dsOtherVersion,
         "O arquivo Vendas.exe foi descartado: está assinado como versão 2.80.7.0, e não como a versão 2.80.10.0 do "
         "servidor de atualização."},
        {"an old signed package listed as newer", "database.zip", PackageOf(work, "2.80.5.0"), "",
         TDownloadStatus::dsOtherVersion,
         "O arquivo database.zip foi descartado: está assinado como versão 2.80.5.0, e não como a versão 2.81.0.0 do "
         "servidor de atualização."},
        {"an old module under the signature of the new version", "Vendas.exe", ModuleOf(2, 80, 7, 0), "2.80.10.0",
         TDownloadStatus::dsOwnVersion,
         "O arquivo Vendas.exe foi descartado: a sua versão 2.80.7.0 não confere com a versão assinada 2.80.10.0."},
        {"an old package under the signature of the new version", "database.zip", PackageOf(work, "2.80.5.0"),
         "2.81.0.0", TDownloadStatus::dsOwnVersion,
         "O arquivo database.zip foi descartado: a sua versão 2.80.5.0 não confere com a versão assinada 2.81.0.0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        std::error_code ec;
        // Removes what an accepted case stored, so the rejected cases can expect an empty folder.
        fs::remove_all(UpdatePath(), ec);
        Messages.clear();
        Srv->Put(c.File, c.Bytes, c.SignAs);
        const bool package = c.File == "database.zip";
        // The hash is that of the served bytes, so it matches in each case and the versions alone
        // decide.
        auto r = RunStep(
            {{package ? "BASE" : "VENDAS", c.File, package ? "2.81.0.0" : "2.80.10.0", "C", package ? "D" : "", "*"}});
        ASSERT_EQ(r.Files.size(), 1u);
        EXPECT_EQ(r.Files[0].Outcome.Status, c.Status) << r.Files[0].Outcome.Detail;
        if (c.Status == TDownloadStatus::dsOk) {
            EXPECT_EQ(net_test::ReadFile(UpdatePath() / c.File), c.Bytes);
            EXPECT_EQ(net_test::ListDir(UpdatePath()), (std::vector<std::string>{c.File, c.File + ".sig2"}));
            continue;
        }
        EXPECT_TRUE(Saw(Cp1252(c.Message)));
        EXPECT_TRUE(net_test::ListDir(UpdatePath()).empty()) << "nothing renamed into place";
        EXPECT_EQ(r.Failed(), 1);
    }
    // The installed module stays as it was: the step writes to the update folder and leaves
    // replacing the program files to a later step.
    EXPECT_EQ(net_test::ReadFile(App.Path() / "Vendas.exe"), ModuleOf(2, 80, 8, 0));
}

TEST_F(DownloadStepTest, HostileNamesAreRefusedAndTheNextRowStillComes) {
    // Served on purpose, so that the row "../Vendas.exe" is not stopped merely by a missing file.
    Srv->Put("Vendas.exe", "vendas", "1.0");
    Srv->Put("ok.chm", "ok", "1.0");
    std::vector<TVersionRow> rows = {
        {"X", "../Vendas.exe", "1.0", "C", "", "*"}, {"X", "..", "1.0", "C", "", "*"},
        {"X", "/tmp/evil.exe", "1.0", "C", "", "*"}, {"X", "C:evil.exe", "1.0", "C", "", "*"},
        {"X", "sub\\evil.exe", "1.0", "C", "", "*"}, {"X", "", "1.0", "C", "", "*"},
        {"X", "ok.chm", "1.0", "C", "", "*"},
    };
    auto r = RunStep(rows);
    // Stops before the last row, ok.chm, which is the one that must get through.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        EXPECT_EQ(r.Files[i].Decision, TVersionDecision::vdRefused) << rows[i].FileName;
        EXPECT_FALSE(r.Files[i].Attempted) << rows[i].FileName;
        EXPECT_TRUE(Saw(RefusedFileNameMessage(rows[i].FileName))) << rows[i].FileName;
    }
    EXPECT_EQ(net_test::ListDir(UpdatePath()), (std::vector<std::string>{"ok.chm", "ok.chm.sig2"}));
    // The program folder was empty before, so the new update folder is all it may contain.
    EXPECT_EQ(net_test::ListDir(App.Path()), std::vector<std::string>{"update"})
        << "nothing written outside the update folder";
    // Refused rows count as failed although no download was attempted: 6 of the 7 rows, and the
    // remaining one is downloaded.
    EXPECT_EQ(r.Failed(), 6);
    EXPECT_EQ(r.Downloaded(), 1);
}

TEST_F(DownloadStepTest, FailuresShowTheirMessageAndLeaveNoFile) {
    Srv->Put("b.chm", "bbb", "1.0");
    Srv->Put("c.chm", net_test::RandomBytes(50000, 8), "1.0");
    fs::create_directories(UpdatePath());
    // This file is gone at the end although its own download fails, so a stale file cannot pass
    // for the result of this run.
    net_test::WriteFile(UpdatePath() / "a.chm", "left from an earlier run");
    // The made-up hashes have the full 64 digits, so the first row is not refused for lacking one
    // and gets as far as the server's 404.
    std::vector<TVersionRow> rows = {
        {"X", "a.chm", "1.0", "C", "", std::string(64, 'a')},  // 404
        {"X", "b.chm", "1.0", "C", "", std::string(64, '0')},  // hash mismatch
        {"X", "c.chm", "1.0", "C", "", "*"},                   // fine
    };
    auto r = RunStep(rows);
    EXPECT_EQ(r.Files[0].Outcome.Status, TDownloadStatus::dsError);
    EXPECT_EQ(r.Files[1].Outcome.Status, TDownloadStatus::dsHashMismatch);
    EXPECT_EQ(r.Files[2].Outcome.Status, TDownloadStatus::dsOk);
    EXPECT_EQ(net_test::ListDir(UpdatePath()), (std::vector<std::string>{"c.chm", "c.chm.sig2"}));
    EXPECT_TRUE(Saw("Ocorreu um erro ao baixar o arquivo."));
    EXPECT_TRUE(Saw(HashMismatchMessage("b.chm")));
    EXPECT_EQ(r.Failed(), 2);
    // Not reported as success at the end.
    EXPECT_EQ(Messages.back(), Cp1252("Não foi possível baixar todos os arquivos (2 com erro). "
                                      "Clique BAIXAR ARQUIVOS para tentar novamente."));
    // The access log gets its entry even though some files failed.
    EXPECT_EQ(Logged, std::vector<std::string>{"Arquivos Baixados"});
}

TEST_F(DownloadStepTest, ACutConnectionLeavesNoPartialFile) {
    Srv->Put("grande.bin", net_test::RandomBytes(500000, 9), "1.0");
    // Half of the 500000 bytes arrive, so there is a real partial file to clear away.
    auto r = RunStep({{"X", "grande.bin", "1.0", "C", "", "*"}}, Srv->BaseUrl("_cut/250000"));
    EXPECT_EQ(r.Files[0].Outcome.Status, TDownloadStatus::dsConnectionLost);
    EXPECT_TRUE(Saw(Cp1252("Sem Conexão")));
    EXPECT_TRUE(net_test::ListDir(UpdatePath()).empty());
}

TEST_F(DownloadStepTest, AnUnreachableServerGivesItsMessage) {
    std::string closed = "http://127.0.0.1:" + std::to_string(net_test::ClosedLoopbackPort()) + "/sistema/update/";
    // The row needs some hash to get past the check for a missing one and reach the connection
    // attempt.
    auto r = RunStep({{"X", "a.chm", "1.0", "C", "", std::string(64, 'a')}}, closed);
    EXPECT_EQ(r.Files[0].Outcome.Status, TDownloadStatus::dsHostUnreachable);
    EXPECT_TRUE(Saw(Cp1252("Servidor Inacessível")));
}

TEST_F(DownloadStepTest, AFailingAccessLogIsReportedForTheMessageBox) {
    Srv->Put("a.chm", "a", "1.0");
    LogError = "Lost connection to server during query";
    auto r = RunStep({{"X", "a.chm", "1.0", "C", "", "*"}});
    // The failing log does not undo the download; it shows in Logged and ErrorText instead.
    EXPECT_EQ(r.Downloaded(), 1);
    EXPECT_FALSE(r.Logged);
    EXPECT_EQ(r.ErrorText, LogError);
}

// ---- signatures, bounds and stopping --------------------------------------

TEST(DownloadUrls, HttpsInAnyLetterCase) {
    for (const char* yes : {"https://h/x", "HTTPS://h/x", "Https://h/x", "hTtPs://h"})
        EXPECT_TRUE(IsHttpsUrl(yes)) << yes;
    // The prefix must be complete and start at the first character: one slash, a leading space or
    // another scheme such as ftps is not enough.
    for (const char* no : {"http://h/x", "https:/h", "https", "", " https://h", "ftps://h"})
        EXPECT_FALSE(IsHttpsUrl(no)) << no;
    // Needs something before the ending, and the ending in lower case at the very end of the name.
    for (const char* yes : {"a.exe.0123456789ab.part", "x.part"}) EXPECT_TRUE(IsPartialDownloadName(yes)) << yes;
    for (const char* no : {".part", "a.part.exe", "part", "a.PART"}) EXPECT_FALSE(IsPartialDownloadName(no)) << no;
}

TEST_F(DownloadTest, OnlyFilesSignedByATrustedKeyAreKept) {
    std::string bytes = net_test::RandomBytes(30000, 11);
    std::string other = net_test::RandomBytes(30000, 12);
    // A key the downloader does not trust.
    net_test::TTestSigningKey strangerKey;
    net_test::NewTestSigningKey(strangerKey);
    vantiro::TFileSigner stranger;
    std::string error;
    ASSERT_TRUE(stranger.LoadPrivateKey(strangerKey.PrivatePem, error)) << error;
    // Signs the file as it lies in the served folder, for version 1.0, and returns the text of the
    // signature file. The file must therefore be in place before the call.
    auto signedBy = [&](const vantiro::TFileSigner& S, const std::string& Name) {
        vantiro::TVersionedSignature sig;
        EXPECT_TRUE(S.SignVersioned((Srv->Dir() / Name).string(), Name, "1.0", sig, error)) << error;
        return vantiro::FormatSignatureFile(sig);
    };
    const fs::path sig2 = Srv->Dir() / "m.exe.sig2";

    struct TCase {
        std::string Label;
        // Called just before each download, because the cases overwrite the same two files. A case
        // has to set up both of them or deliberately build on what its own calls left.
        std::function<void()> Arrange;  // serves m.exe and m.exe.sig2
        TDownloadStatus Status;
    } cases[] = {
        {"signed by the test key", [&] { Srv->Put("m.exe", bytes, "1.0"); }, TDownloadStatus::dsOk},
        {"signed as 1.0.0.0 for the catalogue's 1.0", [&] { Srv->Put("m.exe", bytes, "1.0.0.0"); },
         TDownloadStatus::dsOk},
        {"no signature",
         [&] {
             // PutUnsigned leaves an existing signature file alone, so the one from the previous
             // case must be removed by hand.
             Srv->PutUnsigned("m.exe", bytes);
             fs::remove(sig2);
         },
         TDownloadStatus::dsSignatureMissing},
        {"only the signature of the first format",
         [&] {
             Srv->PutUnsigned("m.exe", bytes);
             fs::remove(sig2);
             // A signature in the older format is not accepted in place of the newer one: the
             // status is the same as with no signature at all.
             net_test::WriteFile(Srv->Dir() / "m.exe.sig",
                                 net_test::SignatureOf((Srv->Dir() / "m.exe").string(), "m.exe"));
         },
         TDownloadStatus::dsSignatureMissing},
        {"signature of other contents",
         [&] {
             // The order matters: the first call leaves a signature for the other contents, the
             // second replaces the contents beneath it.
             Srv->Put("m.exe", other, "1.0");
             Srv->PutUnsigned("m.exe", bytes);
         },
         TDownloadStatus::dsSignatureInvalid},
        {"signed for another name",
         [&] {
             // Same bytes and same version under another name, so the name is the only thing that
             // does not fit when its signature is copied over.
             Srv->Put("n.exe", bytes, "1.0");
             Srv->PutUnsigned("m.exe", bytes);
             fs::copy_file(Srv->Dir() / "n.exe.sig2", sig2, fs::copy_options::overwrite_existing);
         },
         TDownloadStatus::dsSignatureInvalid},
        {"signed by an untrusted key",
         [&] {
             Srv->PutUnsigned("m.exe", bytes);
             net_test::WriteFile(sig2, signedBy(stranger, "m.exe"));
         },
         TDownloadStatus::dsSignatureInvalid},
        {"signature cut short",
         [&] {
             Srv->Put("m.exe", bytes, "1.0");
             std::string sig = net_test::ReadFile(sig2);
             // Drops the last three characters and ends the line again, so the file still reads as
             // text but the signature is incomplete.
             net_test::WriteFile(sig2, sig.substr(0, sig.size() - 3) + "\n");
         },
         TDownloadStatus::dsSignatureInvalid},
        {"version line changed after signing",
         [&] {
             Srv->Put("m.exe", bytes, "0.9");
             std::string sig = net_test::ReadFile(sig2);
             // Replaces the 11 characters of "version=0.9" with text of the same length. The line
             // now agrees with the catalogue but no longer with what was signed, so the status is
             // dsSignatureInvalid rather than dsOtherVersion.
             net_test::WriteFile(sig2, sig.replace(sig.find("version=0.9"), 11, "version=1.0"));
         },
         TDownloadStatus::dsSignatureInvalid},
        {"a huge signature file",
         [&] {
             Srv->Put("m.exe", bytes, "1.0");
             // Far larger than a signature file needs to be; it must end as an invalid signature,
             // not as an accepted file.
             net_test::WriteFile(sig2, std::string(100000, 'x'));
         },
         TDownloadStatus::dsSignatureInvalid},
        {"signed as another version than the catalogue's", [&] { Srv->Put("m.exe", bytes, "0.9"); },
         TDownloadStatus::dsOtherVersion},
    };
    THttpDownloader d(net_test::TrustingSettings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        std::error_code ec;
        fs::remove(Out.Path() / "m.exe", ec);
        c.Arrange();
        TRecorder rec;
        rec.Attach(d);
        auto out = d.Download(Request("m.exe"));
        EXPECT_EQ(out.Status, c.Status) << out.Detail;
        if (c.Status == TDownloadStatus::dsOk) {
            EXPECT_EQ(net_test::ReadFile(Out.Path() / "m.exe"), bytes);
            // Stored byte for byte as served, so the signature can be checked again later.
            EXPECT_EQ(net_test::ReadFile(Out.Path() / "m.exe.sig2"), net_test::ReadFile(sig2)) << "kept beside it";
            // Removed here because the loop's start clears just m.exe; a signature file left over
            // would break the empty listing of a later case.
            fs::remove(Out.Path() / "m.exe.sig2", ec);
            continue;
        }
        EXPECT_TRUE(net_test::ListDir(Out.Path()).empty()) << "nothing renamed into place";
        ASSERT_EQ(rec.Errors.size(), 1u);
        EXPECT_EQ(rec.Errors[0].first, c.Status);
        EXPECT_FALSE(out.Message.empty());
    }
    // The test key is trusted only because the settings add it: the built-in key
    // alone does not know it.
    Srv->Put("m.exe", bytes, "1.0");
    // Default settings, which carry a single key. The same file that passed in the first case is
    // now refused, so it was the added key that let it through.
    THttpDownloader builtInOnly;
    EXPECT_EQ(builtInOnly.TrustedKeys().size(), 1u);
    EXPECT_EQ(builtInOnly.Download(Request("m.exe")).Status, TDownloadStatus::dsSignatureInvalid);
    EXPECT_TRUE(net_test::ListDir(Out.Path()).empty());
}

TEST_F(DownloadTest, BoundsEndSlowLongAndLargeTransfers) {
    std::string bytes = net_test::RandomBytes(40000, 13);
    Srv->Put("b.bin", bytes, "1.0");
    struct TCase {
        std::string Label;
        std::string Base;
        // Changes one limit on otherwise normal settings, so the result can be traced to that
        // limit.
        std::function<void(TDownloadSettings&)> Limit;
        TDownloadStatus Status;
    } cases[] = {
        {"one byte per second", Srv->BaseUrl("_trickle/1000"),
         [](TDownloadSettings& s) {
             // One byte per second stays below 100 bytes per second, so the transfer is ended
             // after about 2 seconds although data keeps arriving.
             s.LowSpeedBytes = 100;
             s.LowSpeedSeconds = 2;
         },
         TDownloadStatus::dsConnectionLost},
        {"a steady transfer longer than the overall limit", Srv->BaseUrl("_drip/100"),
         [](TDownloadSettings& s) { s.TimeoutSeconds = 1; }, TDownloadStatus::dsConnectionLost},
        {"announced larger than the maximum", Srv->BaseUrl(), [](TDownloadSettings& s) { s.MaxFileBytes = 39999; },
         TDownloadStatus::dsTooLarge},
        {"sent larger than the maximum, without a length", Srv->BaseUrl("_chunked/4096"),
         [](TDownloadSettings& s) { s.MaxFileBytes = 10000; }, TDownloadStatus::dsTooLarge},
        {"exactly the maximum", Srv->BaseUrl("_chunked/4096"), [](TDownloadSettings& s) { s.MaxFileBytes = 40000; },
         TDownloadStatus::dsOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Built anew in each round, so a limit set by one case does not reach the next.
        TDownloadSettings settings = net_test::TrustingSettings();
        c.Limit(settings);
        THttpDownloader d(settings);
        TRecorder rec;
        rec.Attach(d);
        auto out = d.Download(Request("b.bin", c.Base));
        EXPECT_EQ(out.Status, c.Status) << out.Detail;
        if (c.Status == TDownloadStatus::dsOk) {
            EXPECT_EQ(net_test::ReadFile(Out.Path() / "b.bin"), bytes);
            // The signature file stays in Out, so this accepted case has to remain the last: a
            // failing case after it would not find the folder empty.
            fs::remove(Out.Path() / "b.bin");
            continue;
        }
        EXPECT_TRUE(net_test::ListDir(Out.Path()).empty()) << "no temporary file is left";
        ASSERT_EQ(rec.Errors.size(), 1u);
        EXPECT_EQ(rec.Errors[0].first, c.Status);
        // Both time limits show the same line as a lost connection. The size limit has its own
        // text, and it is inclusive: 40000 bytes pass a maximum of 40000 and fail one of 39999.
        EXPECT_EQ(DownloadStatusMessage(c.Status, "b.bin"),
                  c.Status == TDownloadStatus::dsTooLarge
                      ? Cp1252("O arquivo b.bin foi descartado: é maior que o tamanho máximo "
                               "permitido.")
                      : Cp1252("Sem Conexão"));
    }
}

TEST_F(DownloadTest, AbortStopsATransferAtOnceAndLeavesNothing) {
    Srv->Put("s.bin", net_test::RandomBytes(100000, 14), "1.0");
    THttpDownloader d(net_test::TrustingSettings());
    TRecorder rec;
    rec.Attach(d);
    // The server sends a little, then stays silent for a minute; the window is
    // closed while the transfer waits.
    int pumps = 0;
    // Its counting hook is replaced on the next line; it is here to restore the earlier hook.
    // Declared after d and pumps, it is destroyed first, so the lambda is gone before the
    // variables it refers to.
    TPumpCounter pump;
    dbc::SetProcessMessagesHook([&] {
        // Tests for equality so that Abort is called once. With >= the hook would stop the last
        // download too, after ClearAbort.
        if (++pumps == 10) d.Abort();
    });
    auto started = std::chrono::steady_clock::now();
    auto out = d.Download(Request("s.bin", Srv->BaseUrl("_stall/1000")));
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(out.Status, TDownloadStatus::dsAborted) << out.Detail;
    // Well below the server's minute of silence, yet wide enough for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(30)) << "stopped, not waited out";
    EXPECT_TRUE(net_test::ListDir(Out.Path()).empty());
    // Stopped stays stopped until cleared.
    EXPECT_EQ(d.Download(Request("s.bin")).Status, TDownloadStatus::dsAborted);
    // Needed before the downloader can be used again; the flag is not reset by starting a new
    // download.
    d.ClearAbort();
    EXPECT_EQ(d.Download(Request("s.bin")).Status, TDownloadStatus::dsOk);
}

TEST_F(DownloadTest, AnUppercaseHttpsAddressIsNotRedirectedToHttp) {
    NET_NEED_ENV("VANTIRO_TEST_HTTPS_URL", "VANTIRO_TEST_HTTPS_CA");
    Srv->Put("r.bin", "redirected", "1.0");
    std::string http = net_test::Env("VANTIRO_TEST_HTTP_URL");
    std::string port = http.substr(http.rfind(':') + 1);
    std::string base = Srv->HttpsBaseUrl();
    // Puts the redirect behind the host part: the search from offset 8 finds the first slash after
    // it.
    base.insert(base.find('/', std::string("https://").size()) + 1, "_redirect/" + port + "/");
    // Swaps the five letters of the scheme. The address means the same, but a rule that compared
    // the scheme letter by letter would take it for something other than HTTPS and follow the
    // redirect.
    base.replace(0, 5, "HTTPS");
    TDownloadSettings settings = net_test::TrustingSettings();
    settings.CaFile = net_test::Env("VANTIRO_TEST_HTTPS_CA");
    THttpDownloader d(settings);
    auto out = d.Download(Request("r.bin", base));
    EXPECT_EQ(out.Status, TDownloadStatus::dsError) << out.Detail;
    EXPECT_TRUE(net_test::ListDir(Out.Path()).empty());
}

TEST_F(DownloadTest, APrivateCaIsTrustedBesideTheSystemsCas) {
    NET_NEED_ENV("VANTIRO_TEST_HTTPS_URL", "VANTIRO_TEST_HTTPS_CA", "VANTIRO_TEST_MYSQL_TLS_CA");
    Srv->Put("c.bin", "certified", "1.0");
    // The system's store knows the HTTPS server; the private CA is another one.
    net_test::TScratchDir store("store");
    // Makes the HTTPS server's authority the system's own for this test. It is set up before the
    // downloader is created.
    net_test::TScopedCertificateStore system(store.Path(), net_test::Env("VANTIRO_TEST_HTTPS_CA"));
    TDownloadSettings settings = net_test::TrustingSettings();
    // This authority did not sign the HTTPS server's certificate, so the download succeeds only if
    // CaFile adds to the system's store instead of replacing it.
    settings.CaFile = net_test::Env("VANTIRO_TEST_MYSQL_TLS_CA");
    THttpDownloader d(settings);
    auto out = d.Download(Request("c.bin", Srv->HttpsBaseUrl()));
    EXPECT_EQ(out.Status, TDownloadStatus::dsOk) << out.Detail;
}

TEST_F(DownloadStepTest, RowsWithoutAHashAreRefusedUnlessAllowed) {
    Srv->Put("a.chm", "aaa", "1.0");
    Srv->Put("b.chm", "bbb", "1.0");
    std::vector<TVersionRow> rows = {
        {"X", "a.chm", "1.0", "C", "", ""},
        {"X", "b.chm", "1.0", "C", "", "*"},
    };
    auto r = RunStep(rows);
    // The file is served and signed, so the absent hash is the sole reason for the refusal; the
    // row after it is still fetched.
    EXPECT_EQ(r.Files[0].Outcome.Status, TDownloadStatus::dsHashMissing);
    EXPECT_TRUE(
        Saw(Cp1252("O arquivo a.chm foi recusado: o servidor de atualização não "
                   "informou o seu resumo SHA-256.")));
    EXPECT_EQ(net_test::ListDir(UpdatePath()), (std::vector<std::string>{"b.chm", "b.chm.sig2"}));
    EXPECT_EQ(r.Failed(), 1);

    // Allowed by the settings: the signature alone vouches for the file.
    AllowMissingHash = true;
    Messages.clear();
    // b.chm is fetched a second time, since the program folder still lacks it, and replaces the
    // copy from the first run.
    r = RunStep(rows);
    EXPECT_EQ(r.Failed(), 0);
    EXPECT_EQ(net_test::ListDir(UpdatePath()),
              (std::vector<std::string>{"a.chm", "a.chm.sig2", "b.chm", "b.chm.sig2"}));
}

TEST_F(DownloadStepTest, EachRefusalHasItsOwnMessageLine) {
    Srv->Put("ok.chm", "ok", "1.0");
    Srv->PutUnsigned("semassinatura.chm", "x");
    Srv->Put("grande.chm", net_test::RandomBytes(5000, 15), "1.0");
    Srv->Put("falsa.chm", "original", "1.0");
    // Replaces the contents and keeps the signature of the original. RunStep takes the hash from
    // the replaced file, so the hash matches and the signature is what fails.
    Srv->PutUnsigned("falsa.chm", "trocada");
    // semhash.chm is not on the server, yet its status is dsHashMissing and not dsError: the
    // missing hash is noticed before anything is requested.
    std::vector<TVersionRow> rows = {
        {"X", "semassinatura.chm", "1.0", "C", "", "*"},
        {"X", "falsa.chm", "1.0", "C", "", "*"},
        {"X", "semhash.chm", "1.0", "C", "", ""},
        {"X", "ok.chm", "1.0", "C", "", "*"},
    };
    auto r = RunStep(rows);
    EXPECT_EQ(r.Files[0].Outcome.Status, TDownloadStatus::dsSignatureMissing);
    EXPECT_EQ(r.Files[1].Outcome.Status, TDownloadStatus::dsSignatureInvalid);
    EXPECT_EQ(r.Files[2].Outcome.Status, TDownloadStatus::dsHashMissing);
    EXPECT_TRUE(
        Saw(Cp1252("O arquivo semassinatura.chm foi descartado: o servidor de "
                   "atualização não tem a sua assinatura digital.")));
    EXPECT_TRUE(
        Saw(Cp1252("O arquivo falsa.chm foi descartado: a assinatura digital não "
                   "confere.")));
    EXPECT_TRUE(Saw(HashMissingMessage("semhash.chm")));
    EXPECT_EQ(net_test::ListDir(UpdatePath()), (std::vector<std::string>{"ok.chm", "ok.chm.sig2"}));
    // Counts the three refusals; ok.chm arrived but does not turn the closing line into a success.
    EXPECT_EQ(Messages.back(), Cp1252("Não foi possível baixar todos os arquivos (3 com erro). "
                                      "Clique BAIXAR ARQUIVOS para tentar novamente."));
}

TEST_F(DownloadStepTest, StoppingEndsTheStepWithoutLogOrFinalMessage) {
    Srv->Put("a.chm", net_test::RandomBytes(100000, 16), "1.0");
    Srv->Put("b.chm", "b", "1.0");
    TDownloadSettings settings = net_test::TrustingSettings();
    THttpDownloader d(settings);
    // Built here instead of through RunStep, because the hook below needs the downloader in order
    // to abort it.
    TDownloadStep step(d);
    step.OnMessage = [this](const std::string& t) { Messages.push_back(t); };
    step.OnLogAccess = [this](const std::string& desc) { Logged.push_back(desc); };
    int pumps = 0;
    TPumpCounter pump;
    dbc::SetProcessMessagesHook([&] {
        // The server goes silent after its first bytes, so the fifth call falls into the wait for
        // a.chm.
        if (++pumps == 5) d.Abort();  // what closing the window does
    });
    auto r = step.Run(
        {{"X", "a.chm", "1.0", "C", "", Srv->Sha256("a.chm")}, {"X", "b.chm", "1.0", "C", "", Srv->Sha256("b.chm")}},
        App.Dir(), UpdateDir(), Srv->BaseUrl("_stall/1000"), "1.0");
    EXPECT_TRUE(r.Aborted);
    // The list ends with the aborted file: the row for b.chm gets no entry, unlike a row that was
    // looked at and skipped.
    ASSERT_EQ(r.Files.size(), 1u) << "the next file is not started";
    EXPECT_EQ(r.Files[0].Outcome.Status, TDownloadStatus::dsAborted);
    // A stopped step writes no access entry, whereas one that ran through with failed files does.
    EXPECT_TRUE(Logged.empty());
    EXPECT_FALSE(Saw(msg::DownloadsDone));
    EXPECT_TRUE(net_test::ListDir(UpdatePath()).empty()) << "no temporary file is left";
}
