/*
 * Turns Windows' textual proxy and bypass lists into libcurl's proxy string and comma-separated
 * no-proxy list. Entries splits each list on ';' and white space. EqualsIgnoreCase compares scheme
 * names and "<local>" with ASCII case folding only. ProxyFromWindowsText picks one proxy and
 * translates each bypass entry.
 */
#include "Platform/ProxySettings.h"

#include <vector>

namespace Quenmark::Platform {

namespace {

std::vector<std::string_view> Entries(std::string_view text)
{
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    // Treating i == size as one more separator keeps the last entry, and runs of separators yield
    // no empty entries.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ';' || text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
            text[i] == '\n') {
            if (i > start)
                entries.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return entries;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A-Z are folded; other bytes must match exactly.
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

ProxySettings ProxyFromWindowsText(std::string_view proxy, std::string_view bypass, std::string_view scheme)
{
    ProxySettings settings;
    std::string_view general;
    std::string_view specific;
    for (std::string_view entry : Entries(proxy)) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            // The first general entry and the first entry for the scheme win, and later duplicates
            // are ignored. With "p:80;https=s:443", scheme https gives "s:443" and http gives
            // "p:80".
            if (general.empty())
                general = entry;
        } else if (EqualsIgnoreCase(entry.substr(0, equals), scheme) && specific.empty()) {
            specific = entry.substr(equals + 1);
        }
    }
    settings.Proxy = std::string(!specific.empty() ? specific : general);

    for (std::string_view entry : Entries(bypass)) {
        std::string host;
        if (EqualsIgnoreCase(entry, "<local>"))
            host = "localhost,127.0.0.1,::1";
        else if (entry.substr(0, 2) == "*.")
            host = std::string(entry.substr(1));
        else if (entry == "*")
            host = "*";
        else
            host = std::string(entry);
        // Entries are joined with commas, with none before the first.
        if (!settings.NoProxy.empty())
            settings.NoProxy += ',';
        settings.NoProxy += host;
    }
    return settings;
}

} // namespace Quenmark::Platform
