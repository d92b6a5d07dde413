// Connectivity probe of the update check: a TCP connection opened and closed
// again (nothing is sent), with a time-out; and the machine's local address
// written to the access log.
#pragma once

#include <chrono>
#include <string>

namespace vantiro {

inline constexpr unsigned short ProbeDefaultPort = 80;
inline constexpr std::chrono::milliseconds ProbeDefaultTimeout{5000};

// Splits "host", "host:port" or "[v6-address]:port". A missing port gives
// defaultPort. False (outputs untouched) for an empty host or a bad port.
bool SplitHostPort(const std::string& text, unsigned short defaultPort, std::string& host, unsigned short& port);

// Opens a TCP connection to host:port and closes it at once. Every address the
// name resolves to is tried until one answers or the time-out (for the whole
// probe, name resolution aside) runs out. On failure errorText (when given)
// receives the reason. Each call makes its own connection.
bool ProbeConnection(const std::string& host, unsigned short port,
                     std::chrono::milliseconds timeout = ProbeDefaultTimeout, std::string* errorText = nullptr);

// The local IP address for the access log: the first IPv4 address of an
// interface that is up and not the loopback, else the first IPv4 address the
// network stack reports (the loopback), else the first IPv6 one; empty when
// there is none.
std::string GetLocalIpAddress();

}  // namespace vantiro
