/*
 * Splits a host and port text, tests whether a TCP connection can be made within a time limit, and
 * looks up an address of the local machine. ProbeConnection resolves the name and hands the
 * addresses one by one to ConnectOne under one common deadline; the first success ends the probe.
 * kTimedOut, StartWinsock, ErrorText and ConnectOne exist once for Windows and once for POSIX with
 * the same contract, which keeps ProbeConnection free of platform branches, so a change to one
 * variant has to be weighed for its twin.
 */
#ifdef _WIN32
// Before anything that brings in windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on
#endif

#include "app/Probe.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <vector>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <fmt/format.h>

namespace vantiro {

// Works on local copies and assigns host and port at the very end, which is what leaves them
// untouched on false. "[::1]:80" has its closing bracket at index 4, giving host "::1" and port
// text "80"; "db:3050" has a single colon and is split there; "::1" has two colons and is taken
// whole, with defaultPort.
bool SplitHostPort(const std::string& text, unsigned short defaultPort, std::string& host, unsigned short& port) {
    std::string h;
    std::string p;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string::npos) return false;
        h = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            p = text.substr(close + 2);
            // A colon must be followed by a port: "[::1]:" is refused here, because an empty p
            // means "no port given" further down and would select defaultPort.
            if (p.empty()) return false;
        }
    } else {
        auto colon = text.find(':');
        // More than one colon and no brackets: a bare IPv6 address.
        if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
            h = text.substr(0, colon);
            p = text.substr(colon + 1);
            if (p.empty()) return false;
        } else {
            h = text;
        }
    }
    if (h.empty()) return false;
    unsigned long value = defaultPort;
    if (!p.empty()) {
        // With at most five digits std::stoul cannot overflow, and the digit test keeps it from
        // throwing or accepting a sign or blanks. "99999" passes here but fails the range test
        // below; "00080" passes both and gives 80.
        if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
        value = std::stoul(p);
        if (value == 0 || value > 65535) return false;
    }
    host = h;
    port = static_cast<unsigned short>(value);
    return true;
}

namespace {

// Owns the list from getaddrinfo, so the returns of ProbeConnection need no release of their own.
// List is null until a call fills it.
struct TAddrInfoList {
    addrinfo* List = nullptr;
    ~TAddrInfoList() {
        if (List) freeaddrinfo(List);
    }
};

#ifdef _WIN32

constexpr int kTimedOut = WSAETIMEDOUT;

// Winsock is started once for the process and left running.
bool StartWinsock() {
    // The static is initialised once, even when several threads arrive together. A failed start is
    // remembered too and is not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// The system's text of a Winsock error, without its line break.
std::string ErrorText(int Code) {
    char* text = nullptr;
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(Code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // FormatMessageA allocates the buffer itself, so the text is copied here and the buffer then
    // goes back through LocalFree. A code the system has no text for becomes "error " and its
    // number.
    std::string s = n && text ? std::string(text, n) : "error " + std::to_string(Code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s;
}

// One non-blocking connect; 0 when it succeeded, else the Winsock error.
int ConnectOne(const addrinfo* ai, std::chrono::steady_clock::time_point deadline) {
    SOCKET s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (s == INVALID_SOCKET) return WSAGetLastError();
    // On a blocking socket connect would wait for the system's own limit and ignore the deadline.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    int err = 0;
    if (::connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) != 0) {
        err = WSAGetLastError();
        if (err == WSAEWOULDBLOCK) {
            // The attempt is under way. The time-out is entered as the result first and stays if
            // no time is left or select returns 0.
            err = WSAETIMEDOUT;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() > 0) {
                // A refused connect shows in the exception set, a made one in the write
                // set.
                fd_set writable, failed;
                FD_ZERO(&writable);
                FD_ZERO(&failed);
                FD_SET(s, &writable);
                FD_SET(s, &failed);
                // Splits the milliseconds into seconds and microseconds: 2500 ms become 2 s and
                // 500 * 1000 = 500000 us.
                timeval tv{static_cast<long>(left.count() / 1000), static_cast<long>(left.count() % 1000) * 1000};
                // Winsock ignores the first argument of select, so 0 will do.
                int n = ::select(0, nullptr, &writable, &failed, &tv);
                if (n > 0) {
                    int soerr = 0;
                    int len = sizeof soerr;
                    ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soerr), &len);
                    // SO_ERROR gives the outcome, 0 for a made connection. A socket in the
                    // exception set has failed even when SO_ERROR reads 0, and returning that 0
                    // would report success.
                    err = FD_ISSET(s, &failed) && soerr == 0 ? WSAECONNREFUSED : soerr;
                } else if (n < 0) {
                    err = WSAGetLastError();
                }
            }
        }
    }
    ::closesocket(s);
    return err;
}

#else

constexpr int kTimedOut = ETIMEDOUT;

bool StartWinsock() { return true; }

std::string ErrorText(int Code) { return std::strerror(Code); }

// One non-blocking connect; 0 when it succeeded, else the errno.
int ConnectOne(const addrinfo* ai, std::chrono::steady_clock::time_point deadline) {
    // SOCK_CLOEXEC keeps the descriptor from passing to a program started by another thread
    // meanwhile.
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) return errno;
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            // Stays the result when the deadline passes or poll returns 0.
            err = ETIMEDOUT;
            // The remaining time is worked out anew in each round, so a wait broken by signals
            // still ends at the deadline and does not start over.
            for (;;) {
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                pollfd pfd{fd, POLLOUT, 0};
                int n = ::poll(&pfd, 1, static_cast<int>(left.count()));
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) {
                    int soerr = 0;
                    socklen_t len = sizeof soerr;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
                    // A writable socket only says that the attempt has ended; SO_ERROR says how,
                    // with 0 for connected.
                    err = soerr;
                }
                break;
            }
        }
    }
    ::close(fd);
    return err;
}

#endif

}  // namespace

bool ProbeConnection(const std::string& host, unsigned short port, std::chrono::milliseconds timeout,
                     std::string* errorText) {
    auto fail = [&](const std::string& why) {
        if (errorText) *errorText = why;
        return false;
    };
    if (!StartWinsock()) return fail(fmt::format("{}:{}: the network stack could not be started", host, port));
    addrinfo hints{};
    // Asks for IPv4 and IPv6 addresses alike. AI_NUMERICSERV, set below, is right because service
    // holds the port as digits and needs no service lookup.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    TAddrInfoList res;
    std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &res.List);
    if (rc != 0) {
        // AI_ADDRCONFIG refuses loopback-only hosts when no other address
        // exists; ask once more without it.
        hints.ai_flags = AI_NUMERICSERV;
        rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &res.List);
    }
    if (rc != 0) return fail(fmt::format("{}:{}: {}", host, port, gai_strerror(rc)));

    // Taken after name resolution, which therefore does not count, and shared by the addresses:
    // with 5000 ms and a first address that used 1200 ms, the second has at most 3800 ms.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The reason reported when no address is tried at all, as with a timeout of zero.
    int err = kTimedOut;
    for (const addrinfo* ai = res.List; ai; ai = ai->ai_next) {
        if (std::chrono::steady_clock::now() >= deadline) break;
        // A failure moves on to the next address, so the error reported at the end is that of the
        // last one tried.
        err = ConnectOne(ai, deadline);
        if (err == 0) return true;
    }
    return fail(fmt::format("{}:{}: {}", host, port, ErrorText(err)));
}

#ifdef _WIN32

std::string GetLocalIpAddress() {
    if (!StartWinsock()) return {};
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buf;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // A buffer that is too small makes the call store the needed size in size, and the next round
    // resizes to it. The adapters can change in between, hence more than one retry, but no more
    // than three calls in all.
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buf.resize(size);
        rc = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
    }
    if (rc != NO_ERROR) return {};
    std::string firstV4;
    std::string firstV6;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
        // Decides between returning an IPv4 address at once and merely keeping it as a fallback.
        const bool usable = a->OperStatus == IfOperStatusUp && a->IfType != IF_TYPE_SOFTWARE_LOOPBACK;
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            char text[INET6_ADDRSTRLEN] = {};
            const sockaddr* sa = u->Address.lpSockaddr;
            if (sa->sa_family == AF_INET) {
                ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
                if (usable) return text;
                if (firstV4.empty()) firstV4 = text;
            } else if (sa->sa_family == AF_INET6 && firstV6.empty()) {
                ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
                firstV6 = text;
            }
        }
    }
    return !firstV4.empty() ? firstV4 : firstV6;
}

#else

std::string GetLocalIpAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string firstV4;
    std::string firstV6;
    std::string result;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface may be listed without an address; reading its family would follow a null
        // pointer.
        if (!it->ifa_addr) continue;
        char buf[INET6_ADDRSTRLEN] = {};
        int family = it->ifa_addr->sa_family;
        if (family == AF_INET) {
            auto* sin = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
            ::inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf);
            bool usable = (it->ifa_flags & IFF_UP) && !(it->ifa_flags & IFF_LOOPBACK);
            if (usable) {
                result = buf;
                // Leaves the loop instead of returning, so that the list is still released below.
                break;
            }
            if (firstV4.empty()) firstV4 = buf;
        } else if (family == AF_INET6 && firstV6.empty()) {
            auto* sin6 = reinterpret_cast<sockaddr_in6*>(it->ifa_addr);
            ::inet_ntop(AF_INET6, &sin6->sin6_addr, buf, sizeof buf);
            firstV6 = buf;
        }
    }
    ::freeifaddrs(list);
    if (!result.empty()) return result;
    return !firstV4.empty() ? firstV4 : firstV6;
}

#endif

}  // namespace vantiro
