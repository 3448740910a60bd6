// Windows' proxy texts in libcurl's terms (the conversion is shared by every build).

#include "Platform/ProxySettings.h"

#include <gtest/gtest.h>

using Quenmark::Platform::ProxyFromWindowsText;
using Quenmark::Platform::ProxySettings;

TEST(ProxySettings, WindowsTextsBecomeCurlOptions)
{
    struct Case {
        const char* proxy;
        const char* bypass;
        const char* scheme;
        ProxySettings expected;
    };
    // Each row shows one rule: a lone address serves every scheme; a list is searched by scheme
    // name, ignoring case, with entries split on ';' or spaces; a scheme without its own entry
    // takes a plain one, or gets an empty proxy.
    const Case cases[] = {
        {"proxy.lan:8080", "", "https", {"proxy.lan:8080", ""}},
        {"http=web.lan:80;https=secure.lan:443", "", "https", {"secure.lan:443", ""}},
        {"http=web.lan:80;https=secure.lan:443", "", "http", {"web.lan:80", ""}},
        {"HTTPS=secure.lan:443 general.lan:3128", "", "https", {"secure.lan:443", ""}},
        {"ftp=files.lan:21", "", "https", {"", ""}},
        {"general.lan:3128;http=web.lan:80", "", "https", {"general.lan:3128", ""}},
        {"p:1", "*.corp.example;<local>; intranet", "http", {"p:1", ".corp.example,localhost,127.0.0.1,::1,intranet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.proxy) + " | " + c.bypass + " | " + c.scheme);
        // In the bypass text, "*." becomes ".", <local> becomes the loopback names, spaces are
        // trimmed and entries are joined by commas.
        EXPECT_EQ(ProxyFromWindowsText(c.proxy, c.bypass, c.scheme), c.expected);
    }
}
