// The current user's proxy settings, as Internet Options and WinHTTP keep them. A proxy
// auto-configuration script or automatic detection is not evaluated: only a fixed proxy applies.

#include "Platform/ProxySettings.h"

#include "Platform/Utf16.h"

#include <windows.h>
#include <winhttp.h>

namespace Quenmark::Platform {

namespace {

std::string Take(LPWSTR text)
{
    if (!text)
        return {};
    std::string utf8 = ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
    GlobalFree(text);
    return utf8;
}

} // namespace

std::optional<ProxySettings> SystemProxySettings(std::string_view scheme)
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return std::nullopt;
    Take(config.lpszAutoConfigUrl);
    const std::string proxy = Take(config.lpszProxy);
    const std::string bypass = Take(config.lpszProxyBypass);
    if (proxy.empty())
        return ProxySettings{}; // a direct connection, whatever the environment says
    return ProxyFromWindowsText(proxy, bypass, scheme);
}

} // namespace Quenmark::Platform
