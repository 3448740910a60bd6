#include "Platform/Windows/WindowsRegistry.h"

#include <windows.h>

#include <string>
#include <vector>

namespace Quenmark::Platform {

namespace {

std::wstring ToWide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string FromWide(const wchar_t* text, std::size_t size) { return std::u16string(text, text + size); }

// Expands %VARIABLES% as every Windows program reading a REG_EXPAND_SZ value does; the text as
// stored when the expansion fails.
std::u16string ExpandEnvironment(const std::u16string& text)
{
    const std::wstring source = ToWide(text);
    std::vector<wchar_t> buffer(source.size() + 64);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD needed = ExpandEnvironmentStringsW(source.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (needed == 0)
            return text;
        if (needed <= buffer.size())
            return FromWide(buffer.data(), needed - 1); // needed counts the terminating NUL
        buffer.assign(needed, L'\0');                   // the environment may grow between calls
    }
    return text;
}

class WindowsRegistryKey final : public RegistryKey {
public:
    WindowsRegistryKey(HKEY key, bool owned, REGSAM view) : m_key(key), m_owned(owned), m_view(view) {}
    ~WindowsRegistryKey() override
    {
        if (m_owned)
            RegCloseKey(m_key);
    }
    WindowsRegistryKey(const WindowsRegistryKey&) = delete;
    WindowsRegistryKey& operator=(const WindowsRegistryKey&) = delete;

    std::unique_ptr<RegistryKey> OpenSubKey(std::u16string_view path) const override
    {
        // The API takes NUL-terminated names: a path with a NUL inside would open a shorter one.
        if (path.find(u'\0') != std::u16string_view::npos)
            return nullptr;
        const std::wstring wide = ToWide(path);
        HKEY opened = nullptr;
        if (RegOpenKeyExW(m_key, wide.c_str(), 0, KEY_READ | m_view, &opened) != ERROR_SUCCESS)
            return nullptr;
        return std::make_unique<WindowsRegistryKey>(opened, true, m_view);
    }

    std::optional<std::u16string> ReadString(std::u16string_view name) const override
    {
        if (name.find(u'\0') != std::u16string_view::npos)
            return std::nullopt;
        const std::wstring wide = ToWide(name);
        DWORD size = 0;
        DWORD type = REG_NONE;
        LSTATUS status = RegQueryValueExW(m_key, wide.c_str(), nullptr, &type, nullptr, &size);
        // The value may be rewritten between the two calls: ask again while it keeps growing.
        for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS; ++attempt) {
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                return std::nullopt;
            // Room for the bytes plus a NUL of our own: the stored bytes need not end in one, and
            // their count may be odd.
            std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
            DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
            status = RegQueryValueExW(m_key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
            if (status == ERROR_MORE_DATA) {
                size = got;
                status = ERROR_SUCCESS;
                continue;
            }
            if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
                return std::nullopt;
            // A dangling odd byte is no character; the string ends at its first NUL.
            std::size_t units = got / sizeof(wchar_t);
            for (std::size_t i = 0; i < units; ++i) {
                if (buffer[i] == L'\0') {
                    units = i;
                    break;
                }
            }
            std::u16string text = FromWide(buffer.data(), units);
            return type == REG_EXPAND_SZ ? ExpandEnvironment(text) : text;
        }
        return std::nullopt;
    }

    std::uint32_t ValueCount() const override
    {
        DWORD values = 0;
        if (RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr) != ERROR_SUCCESS)
            return 0;
        return values;
    }

private:
    HKEY m_key;
    bool m_owned;  // the predefined root keys are not ours to close
    REGSAM m_view; // KEY_WOW64_64KEY, KEY_WOW64_32KEY or 0, passed on to every subkey
};

} // namespace

std::unique_ptr<RegistryKey> WindowsRegistry::OpenRoot(RegistryHive hive, RegistryView view)
{
    const HKEY root = hive == RegistryHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const REGSAM flags = view == RegistryView::Registry64   ? KEY_WOW64_64KEY
                         : view == RegistryView::Registry32 ? KEY_WOW64_32KEY
                                                            : 0;
    return std::make_unique<WindowsRegistryKey>(root, false, flags);
}

std::unique_ptr<Registry> CreateSystemRegistry()
{
    return std::make_unique<WindowsRegistry>();
}

} // namespace Quenmark::Platform
