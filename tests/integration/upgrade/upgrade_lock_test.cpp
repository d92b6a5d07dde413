// One upgrade at a time: a second upgrade while one works on the database is
// refused at once (the refusal names the run that holds the database); two
// started together never work at once, and the result converges with every
// value kept; a run killed
// while it holds the database leaves nothing that blocks the next; other
// attachments stop an upgrade unless it is told to go on.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/UpgradeLock.h"
#include "convergence.h"

namespace {

// A table whose VARCHAR column becomes INTEGER (a copy through a temporary
// column, long enough for two runs to meet), and a new table.
const char* const Older =
    "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(12));\n"
    "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
    "  WHILE (I < 60000) DO BEGIN INSERT INTO A VALUES (:I, :I); I = I + 1; END\n"
    "END^\nSET TERM ;^\nCOMMIT;\n"
    // Kept open by the server between attachments: two first attachments to a
    // closed database meet the server's opening of its file and are a second apart.
    "ALTER DATABASE SET LINGER TO 30;\nCOMMIT;\n";
#define NEWER_TABLES                                                 \
    "CREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER);\n" \
    "CREATE TABLE B (X INTEGER);\n"
const char* const Newer = "SET SQL DIALECT 3;\n" NEWER_TABLES;
const char* const Rows = "60000";

// The database in the login of the environment, set for the whole process
// while the runs below start (cli_runner::RunAs sets it per call, which
// threads cannot share).
class TLogin {
public:
    explicit TLogin(const fb_test::TFbEnv& env) {
        ::setenv("VANTIRO_DB_USER", env.User.c_str(), 1);
        ::setenv("VANTIRO_DB_PASSWORD", env.Password.c_str(), 1);
    }
    ~TLogin() {
        ::unsetenv("VANTIRO_DB_USER");
        ::unsetenv("VANTIRO_DB_PASSWORD");
    }
};

std::vector<std::string> UpgradeArgs(const std::string& script, const fb_script_db::TScriptDb& db,
                                     const std::string& log) {
    return {"upgrade", "--script", script, "--database", db.TcpName, "--log", log};
}

// A gate that processes wait at until it opens: started together, they
// meet the database at the same moment.
class TGate {
public:
    TGate() { EXPECT_EQ(::pipe(fds_), 0); }
    ~TGate() {
        Open();
        ::close(fds_[0]);
    }
    // In the child: returns when the gate opens.
    void Pass() const {
        ::close(fds_[1]);
        char c;
        while (::read(fds_[0], &c, 1) < 0 && errno == EINTR) {}
    }
    void Open() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

// vantiro-update started as a process of its own, its output into files;
// after the gate opens, when one is given.
struct TProcess {
    pid_t Pid = -1;
    std::string OutFile = convergence::TempFile("upg_proc", ".out"),
                ErrFile = convergence::TempFile("upg_proc", ".err");

    explicit TProcess(const std::vector<std::string>& args, const TGate* gate = nullptr) {
        Pid = ::fork();
        if (Pid != 0) return;
        if (gate) gate->Pass();
        std::freopen(OutFile.c_str(), "w", stdout);
        std::freopen(ErrFile.c_str(), "w", stderr);
        std::vector<char*> argv{const_cast<char*>(VANTIRO_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VANTIRO_CLI, argv.data());
        ::_exit(127);
    }
    // Waits for the end: exit status (-1 when killed), standard output and error.
    cli_runner::TCli Wait() {
        int status = 0;
        ::waitpid(Pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, convergence::Slurp(OutFile), convergence::Slurp(ErrFile)};
    }
};

// Converged: nothing left to change, every value kept.
void ExpectConverged(const fb_test::TFbEnv& env, const std::string& script, const fb_script_db::TScriptDb& db) {
    const auto diff = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_TRUE(convergence::NonHeaderStatements(diff.Out).empty()) << diff.Out;
    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM A WHERE N = ID"), Rows);
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME STARTING WITH 'IBC$'"), "0");
}

// The refusal of a run that met another: it names the run that holds the
// database, and changed nothing of its own.
void ExpectRefused(const cli_runner::TCli& run, const std::string& log) {
    EXPECT_EQ(run.Exit, 2) << run.Out << run.Err;
    static const std::regex holder(
        "another upgrade is working on [^:]+:[^:]+: host [^,]+, process [0-9]+, started "
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \\(user SYSDBA, address 127\\.0\\.0\\.1/[0-9]+, process [^)]*"
        "vantiro-update");
    EXPECT_TRUE(std::regex_search(run.Err, holder)) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(convergence::Slurp(log), "");
}

// A second upgrade while the first holds the database: the first is kept in
// its pre-script (a loop on a generator the test raises, bounded by a second
// one) until the second has been refused.
TEST(UpgradeLock, ASecondUpgradeWhileOneRunsIsRefusedAtOnce) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(env, "upg_second",
                               std::string(Older) + "CREATE SEQUENCE HOLD;\nCREATE SEQUENCE SPIN;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script =
        convergence::WriteTemp("upg_second",
                               "SET SQL DIALECT 3;\n/*\n-- EXECUTE BLOCK AS BEGIN WHILE (GEN_ID(HOLD, 0) = 0 AND\n"
                               "-- GEN_ID(SPIN, 1) < 60000000) DO BEGIN END END;\n*/\n" NEWER_TABLES);
    const std::string logs[2] = {convergence::TempFile("upg_second", ".log"),
                                 convergence::TempFile("upg_second", ".log")};
    // Other attachments are allowed: only the lock may refuse here.
    auto args = [&](const std::string& log) {
        auto a = UpgradeArgs(script, db, log);
        a.push_back("--allow-attached");
        return a;
    };
    TLogin login(env);
    TProcess first(args(logs[0]));
    ASSERT_GT(first.Pid, 0);
    bool held = false;
    {
        fb_test::TFbConn watch(env, db.TcpName);
        watch.Conn.SetConnected(true);
        for (int i = 0; i < 2000 && !held; ++i) {
            watch.Conn.StartTransaction();
            held = watch.Scalar(
                       "SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = "
                       "'VANTIRO_UPGRADE'") != "0";
            watch.Conn.Commit();
            if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const auto second = held ? TProcess(args(logs[1])).Wait() : cli_runner::TCli{};
    {
        fb_test::TFbConn release(env, db.TcpName);
        release.Conn.SetConnected(true);
        release.Conn.StartTransaction();
        release.Scalar("SELECT GEN_ID(HOLD, 1) FROM RDB$DATABASE");
        release.Conn.Commit();
    }
    const auto done = first.Wait();
    ASSERT_TRUE(held) << "the first run never held the database";
    ExpectRefused(second, logs[1]);
    EXPECT_EQ(done.Exit, 0) << done.Out << done.Err;
    EXPECT_NE(done.Out.find(", 0 failed, 0 skipped, verified;"), std::string::npos) << done.Out;
    ExpectConverged(env, script, db);
}

// Started at the same moment, the two runs may meet or may not (the first can
// be done before the second attaches): never both at work, never a failed
// run, and every value kept.
TEST(UpgradeLock, TwoUpgradesStartedTogetherRunOneAtATime) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string script = convergence::WriteTemp("upg_two", Newer);
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        fb_script_db::TScriptDb db(env, "upg_two", Older);
        ASSERT_TRUE(db.Created) << db.Output;
        const std::string logs[2] = {convergence::TempFile("upg_two", ".log"),
                                     convergence::TempFile("upg_two", ".log")};
        cli_runner::TCli runs[2];
        {
            TLogin login(env);
            TGate gate;
            TProcess first(UpgradeArgs(script, db, logs[0]), &gate), second(UpgradeArgs(script, db, logs[1]), &gate);
            gate.Open();
            runs[0] = first.Wait();
            runs[1] = second.Wait();
        }
        // Both done: the later one came after the first had finished and found
        // nothing left to do.
        const bool later0 = runs[0].Exit == 0 && runs[0].Out.find(" 0 statements run, ") != std::string::npos;
        const int done = runs[0].Exit == 0 && !later0 ? 0 : 1, other = 1 - done;
        EXPECT_EQ(runs[done].Exit, 0) << runs[done].Out << runs[done].Err;
        EXPECT_NE(runs[done].Out.find(", 0 failed, 0 skipped, verified;"), std::string::npos) << runs[done].Out;
        if (runs[other].Exit == 0)
            EXPECT_NE(runs[other].Out.find(" 0 statements run, 0 failed, 0 skipped, verified;"), std::string::npos)
                << runs[other].Out;
        else
            ExpectRefused(runs[other], logs[other]);
        ExpectConverged(env, script, db);
    }
}

// A run killed while it holds the database: the server ends its attachments,
// and with them the lock; the next run goes ahead and converges.
TEST(UpgradeLock, ARunKilledWhileHoldingTheDatabaseBlocksNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(env, "upg_killed", Older);
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script = convergence::WriteTemp("upg_killed", Newer);
    TLogin login(env);
    TProcess killed(UpgradeArgs(script, db, convergence::TempFile("upg_killed", ".log")));
    ASSERT_GT(killed.Pid, 0);
    {
        // Killed as soon as its lock shows.
        fb_test::TFbConn watch(env, db.TcpName);
        watch.Conn.SetConnected(true);
        bool seen = false;
        for (int i = 0; i < 2000 && !seen; ++i) {
            watch.Conn.StartTransaction();
            seen = watch.Scalar(
                       "SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = "
                       "'VANTIRO_UPGRADE'") != "0";
            watch.Conn.Commit();
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(killed.Pid, SIGKILL);
        ASSERT_EQ(killed.Wait().Exit, -1);
        ASSERT_TRUE(seen) << "the run never held the database";
    }
    const auto next = TProcess(UpgradeArgs(script, db, convergence::TempFile("upg_killed", ".log"))).Wait();
    EXPECT_EQ(next.Exit, 0) << next.Out << next.Err;
    ExpectConverged(env, script, db);
}

// Other attachments: refused, naming them, unless told to go on.
TEST(UpgradeLock, OtherAttachmentsStopTheUpgradeUnlessToldToGoOn) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    struct {
        const char* option;
        int exit;
        const char* shown;  // in standard error
    } cases[] = {
        {"", 2, "is in use by 1 other attachment(s): user SYSDBA, address 127.0.0.1/"},
        {"--allow-attached", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        fb_script_db::TScriptDb db(env, "upg_inuse",
                                   "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER, N VARCHAR(10));\n"
                                   "INSERT INTO A VALUES (1, 'um');\nCOMMIT;\n");
        ASSERT_TRUE(db.Created) << db.Output;
        const std::string script =
            convergence::WriteTemp("upg_inuse", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER, N VARCHAR(20));\n");
        fb_test::TFbConn user(env, db.TcpName);
        user.Conn.SetConnected(true);
        const auto r =
            convergence::RunCli(env, std::string("upgrade ") + c.option + " --script '" + script + "' --database '" +
                                         db.TcpName + "' --log '" + convergence::TempFile("upg_inuse", ".log") + "'");
        EXPECT_EQ(r.Exit, c.exit) << r.Out << r.Err;
        EXPECT_NE(r.Err.find(c.shown), std::string::npos) << r.Err;
        if (c.exit == 2) {
            // The attachment's program is named: this test's own executable.
            EXPECT_NE(r.Err.find("process /"), std::string::npos) << r.Err;
            EXPECT_NE(r.Err.find("--allow-attached"), std::string::npos) << r.Err;
        }
        user.Conn.SetConnected(false);
        fb_test::TFbConn after(env, db.TcpName);
        after.Conn.SetConnected(true);
        EXPECT_EQ(after.Scalar("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                               "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'A' AND "
                               "R.RDB$FIELD_NAME = 'N'"),
                  c.exit == 0 ? "20" : "10");
        EXPECT_EQ(after.Scalar("SELECT N FROM A"), "um");
    }
}

}  // namespace

namespace {

// The lock itself: held, it refuses another and names the run; released, the
// next one holds it.
TEST(UpgradeLock, AHeldLockRefusesTheNextUntilReleased) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "upg_lockobj");
    ASSERT_TRUE(db.Created) << db.CreateError;
    dbc::TFBDatabase d;
    d.DatabaseName = db.TcpName;
    d.UserName = env.User;
    d.Password = env.Password;
    vantiro::TUpgradeLock first, second;
    ASSERT_EQ(first.Acquire(d, "the first run"), vantiro::TUpgradeLock::lkHeld) << first.Error();
    second.TieWait = std::chrono::milliseconds(0);
    ASSERT_EQ(second.Acquire(d, "the second run"), vantiro::TUpgradeLock::lkHeldByOther) << second.Error();
    EXPECT_EQ(second.Holder().RunName, "the first run");
    EXPECT_EQ(second.Holder().User, env.User);
    first.Release();
    EXPECT_EQ(second.Acquire(d, "the second run"), vantiro::TUpgradeLock::lkHeld) << second.Error();
}

}  // namespace
