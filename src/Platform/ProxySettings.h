#pragma once

// The system's proxy settings, in the form libcurl takes them. On Windows they are the current
// user's settings (the ones the browser and WinHTTP use); elsewhere libcurl's own rules apply
// (http_proxy, https_proxy, no_proxy). Qt-free.

#include <optional>
#include <string>
#include <string_view>

namespace Quenmark::Platform {

struct ProxySettings {
    std::string Proxy;   // CURLOPT_PROXY: "host:port"; empty means a direct connection
    std::string NoProxy; // CURLOPT_NOPROXY: comma-separated hosts and domains
    bool operator==(const ProxySettings&) const = default;
};

// The configured proxy for a request with this URL scheme ("http" or "https"); nothing when the
// system has no settings of its own to apply (libcurl then reads its environment variables).
std::optional<ProxySettings> SystemProxySettings(std::string_view scheme);

// Windows' textual proxy settings turned into libcurl's. `proxy` is "host:port" for every scheme,
// or per-scheme entries ("http=host:port;https=host:port"), separated by ";" or white space; the
// entry for `scheme` wins over a general one. `bypass` lists hosts separated by ";" or white space:
// "*.example.com" becomes the domain ".example.com", and "<local>" (names without a dot) becomes
// the loopback names, which is what libcurl can express.
ProxySettings ProxyFromWindowsText(std::string_view proxy, std::string_view bypass, std::string_view scheme);

} // namespace Quenmark::Platform
