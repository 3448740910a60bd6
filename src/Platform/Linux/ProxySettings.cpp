// libcurl reads http_proxy, https_proxy and no_proxy itself; the desktop's own proxy dialogs
// export the same variables.

#include "Platform/ProxySettings.h"

namespace Quenmark::Platform {

std::optional<ProxySettings> SystemProxySettings(std::string_view)
{
    return std::nullopt;
}

} // namespace Quenmark::Platform
