// The connectivity probe over Winsock against real loopback sockets, and the
// local address from the adapter list.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/Probe.h"

namespace {

using namespace std::chrono_literals;
using namespace vantiro;

// A loopback listener on a port the system picks; Close() frees the port.
class TListener {
public:
    TListener() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        s_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(s_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(s_, 16), 0);
        int len = sizeof a;
        ::getsockname(s_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~TListener() {
        Close();
        WSACleanup();
    }
    void Close() {
        if (s_ != INVALID_SOCKET) ::closesocket(s_);
        s_ = INVALID_SOCKET;
    }
    unsigned short Port() const { return port_; }

private:
    SOCKET s_ = INVALID_SOCKET;
    unsigned short port_ = 0;
};

TEST(WindowsProbe, ConnectsToAListenerEveryTime) {
    TListener listener;
    for (int i = 0; i < 3; ++i) {
        std::string error = "untouched";
        EXPECT_TRUE(ProbeConnection("127.0.0.1", listener.Port(), 2s, &error)) << error;
        EXPECT_EQ(error, "untouched");
    }
    std::string error;
    EXPECT_TRUE(ProbeConnection("localhost", listener.Port(), 2s, &error)) << error;
}

TEST(WindowsProbe, AClosedPortFailsAtOnceWithTheSystemsReason) {
    TListener listener;
    const unsigned short port = listener.Port();
    listener.Close();
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProbeConnection("127.0.0.1", port, 5s, &error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "a refused connect is no time-out";
    EXPECT_EQ(error.rfind("127.0.0.1:" + std::to_string(port) + ": ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("127.0.0.1:" + std::to_string(port) + ": ").size()) << error;
}

TEST(WindowsProbe, TheLocalAddressIsAnAddress) {
    const std::string address = GetLocalIpAddress();
    ASSERT_FALSE(address.empty());
    in_addr v4;
    in6_addr v6;
    EXPECT_TRUE(inet_pton(AF_INET, address.c_str(), &v4) == 1 || inet_pton(AF_INET6, address.c_str(), &v6) == 1)
        << address;
}

}  // namespace
