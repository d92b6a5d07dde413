// The connectivity probe against real loopback sockets: a listening one, a
// closed port, and a listener whose accept queue is full (connects hang).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Probe.h"
#include "net_test_env.h"

using namespace vantiro;
using namespace std::chrono_literals;

namespace {

// A loopback listener; Backlog 0 plus one pending connection makes further
// connects hang until their time-out.
class TListener {
public:
    explicit TListener(int Backlog = 16) {
        Fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(Fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(Fd_, Backlog), 0);
        socklen_t len = sizeof a;
        ::getsockname(Fd_, reinterpret_cast<sockaddr*>(&a), &len);
        Port_ = ntohs(a.sin_port);
    }
    ~TListener() {
        for (int c : Clients_) ::close(c);
        ::close(Fd_);
    }
    unsigned short Port() const { return Port_; }
    // Fills the accept queue with connections nobody accepts.
    void FillQueue() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(Port_);
        int c = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        Clients_.push_back(c);
    }

private:
    int Fd_ = -1;
    unsigned short Port_ = 0;
    std::vector<int> Clients_;
};

}  // namespace

TEST(ProbeSplitHostPort, AcceptsHostPortForms) {
    struct TCase {
        const char* Text;
        bool Ok;
        const char* Host;
        unsigned short Port;
    } cases[] = {
        {"www.example.com", true, "www.example.com", 80},
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"[::1]:443", true, "::1", 443},
        {"[::1]", true, "::1", 80},
        {"::1", true, "::1", 80},
        {"host:", false, "", 0},
        {":80", false, "", 0},
        {"", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:8x", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host = "unchanged";
        unsigned short port = 1;
        bool ok = SplitHostPort(c.Text, 80, host, port);
        EXPECT_EQ(ok, c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(host, c.Host) << c.Text;
            EXPECT_EQ(port, c.Port) << c.Text;
        } else {
            EXPECT_EQ(host, "unchanged") << c.Text;
            EXPECT_EQ(port, 1) << c.Text;
        }
    }
}

TEST(ProbeConnection, SucceedsAgainstAListenerEveryTime) {
    TListener listener;
    // Each probe makes its own connection: one left from an earlier probe
    // (never accepted here) does not make the next one fail.
    for (int i = 0; i < 3; ++i) {
        std::string error = "untouched";
        EXPECT_TRUE(ProbeConnection("127.0.0.1", listener.Port(), 2s, &error)) << error;
        EXPECT_EQ(error, "untouched");
    }
}

TEST(ProbeConnection, FailsOnAClosedLoopbackPort) {
    unsigned short port = net_test::ClosedLoopbackPort();
    std::string error;
    EXPECT_FALSE(ProbeConnection("127.0.0.1", port, 2s, &error));
    EXPECT_NE(error.find(std::to_string(port)), std::string::npos) << error;
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

TEST(ProbeConnection, GivesUpAfterItsTimeOut) {
    TListener listener(0);
    listener.FillQueue();
    std::string error;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProbeConnection("127.0.0.1", listener.Port(), 300ms, &error));
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The probe must not hang on a host that never answers (generous bound:
    // the kernel alone would retry for minutes).
    EXPECT_LT(elapsed, 10s);
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST(ProbeConnection, ReachesTheHttpTestServer) {
    NET_NEED_HTTP();
    std::string url = net_test::Env("VANTIRO_TEST_HTTP_URL");  // http://127.0.0.1:PORT
    std::string host;
    unsigned short port = 0;
    ASSERT_TRUE(SplitHostPort(url.substr(url.find("//") + 2), 80, host, port));
    EXPECT_TRUE(ProbeConnection(host, port, 2s));
}

TEST(LocalIpAddress, IsAnIpAddress) {
    std::string ip = GetLocalIpAddress();
    ASSERT_FALSE(ip.empty());
    unsigned char buf[sizeof(in6_addr)];
    EXPECT_TRUE(inet_pton(AF_INET, ip.c_str(), buf) == 1 || inet_pton(AF_INET6, ip.c_str(), buf) == 1) << ip;
}
