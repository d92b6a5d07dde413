/*
 * Splits a host text into name and port, tests whether a TCP connection can be opened within a
 * time limit, and picks a local address to show. The probe resolves the name, then tries the
 * addresses one after another through a helper that handles a single address. All tries share one
 * deadline, so a slow first address leaves less time for the next. No state is kept between calls.
 */
#include "Probe.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

namespace vantiro {

// Works on local copies and assigns host and port last, so no false return can leave one of them
// changed. "db:8080" gives "db" and 8080, "[::1]:81" gives "::1" and 81, and a bare "::1" has two
// colons, so it is taken whole with defaultPort.
bool SplitHostPort(const std::string& text, unsigned short defaultPort, std::string& host, unsigned short& port) {
    std::string h;
    std::string p;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string::npos) return false;
        // For "[::1]:81" close is 4, so three characters from index 1 are the address without its
        // brackets.
        h = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            p = text.substr(close + 2);
            // A colon with nothing after it is an error, not a request for defaultPort; the form
            // without brackets below follows the same rule.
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
        // Five digits are enough for 65535 and keep std::stoul from overflowing. The digit test
        // also bars signs and spaces, which std::stoul would accept.
        if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
        value = std::stoul(p);
        if (value == 0 || value > 65535) return false;
    }
    host = h;
    port = static_cast<unsigned short>(value);
    return true;
}

namespace {

// Frees the resolved list on every way out of ProbeConnection, including the return from inside
// its loop.
struct TAddrInfoList {
    addrinfo* List = nullptr;
    ~TAddrInfoList() {
        if (List) freeaddrinfo(List);
    }
};

// One non-blocking connect; 0 when it succeeded, else the errno.
int ConnectOne(const addrinfo* ai, std::chrono::steady_clock::time_point deadline) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) return errno;
    // Without O_NONBLOCK connect would wait as long as the system likes; with it the wait moves to
    // poll, which takes a limit.
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            // Stands unless poll reports an outcome, so a deadline already past and a poll that
            // runs out both end as a time-out.
            err = ETIMEDOUT;
            for (;;) {
                // Worked out anew on each turn, so a signal that interrupts poll does not start
                // the full wait again.
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                pollfd pfd{fd, POLLOUT, 0};
                int n = ::poll(&pfd, 1, static_cast<int>(left.count()));
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) {
                    // Writable does not mean connected: a refused connection wakes poll too.
                    // SO_ERROR holds the real outcome, 0 for success.
                    int soerr = 0;
                    socklen_t len = sizeof soerr;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
                    err = soerr;
                }
                break;
            }
        }
    }
    ::close(fd);
    return err;
}

}  // namespace

bool ProbeConnection(const std::string& host, unsigned short port, std::chrono::milliseconds timeout,
                     std::string* errorText) {
    auto fail = [&](const std::string& why) {
        if (errorText) *errorText = why;
        return false;
    };
    addrinfo hints{};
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

    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Reported as it is when the deadline passes before the first try, as with a timeout of 0;
    // otherwise the error of the last address tried replaces it.
    int err = ETIMEDOUT;
    for (const addrinfo* ai = res.List; ai; ai = ai->ai_next) {
        if (std::chrono::steady_clock::now() >= deadline) break;
        err = ConnectOne(ai, deadline);
        if (err == 0) return true;
    }
    return fail(fmt::format("{}:{}: {}", host, port, std::strerror(err)));
}

std::string GetLocalIpAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string firstV4;
    std::string firstV6;
    std::string result;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface without an address is listed with a null ifa_addr.
        if (!it->ifa_addr) continue;
        char buf[INET6_ADDRSTRLEN] = {};
        int family = it->ifa_addr->sa_family;
        if (family == AF_INET) {
            auto* sin = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
            ::inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf);
            bool usable = (it->ifa_flags & IFF_UP) && !(it->ifa_flags & IFF_LOOPBACK);
            if (usable) {
                result = buf;
                // Leaves the loop rather than the function, so that the list is still freed below.
                break;
            }
            // Reached only for an IPv4 address that is on the loopback or on an interface that is
            // down; the first one is kept as a fallback.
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

}  // namespace vantiro
