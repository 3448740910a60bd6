#pragma once

// Read-only access to the Windows registry. On Windows the real registry; on Linux the registry
// files of the Wine prefix that stands in for the Windows machine. Qt-free.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Quenmark::Platform {

enum class RegistryHive { LocalMachine, CurrentUser };

enum class RegistryView {
    Default,
    Registry64, // KEY_WOW64_64KEY
    Registry32  // KEY_WOW64_32KEY
};

// An open key. Closed when destroyed.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // Opens a subkey for reading ("A\\B\\C"); names match ignoring case. Nothing when it does not
    // exist or cannot be opened.
    virtual std::unique_ptr<RegistryKey> OpenSubKey(std::u16string_view path) const = 0;

    // A named value that is a string (plain, or expandable with its %VARIABLES% expanded); nothing
    // when the value is missing or of another kind (numbers, raw bytes, multi-strings). An empty
    // name reads the default value. The string ends at its first NUL (stored strings need not end
    // in one, and a dangling odd byte is dropped), as Windows programs commonly read them.
    virtual std::optional<std::u16string> ReadString(std::u16string_view name) const = 0;

    // How many values of any kind the key holds.
    virtual std::uint32_t ValueCount() const = 0;
};

// One look at the registry. On Linux the prefix's files are read once, when the first root is
// opened, so create one Registry for each refresh.
class Registry {
public:
    virtual ~Registry() = default;
    virtual std::unique_ptr<RegistryKey> OpenRoot(RegistryHive hive, RegistryView view) = 0;
};

// The registry of this machine (the Wine prefix on Linux).
std::unique_ptr<Registry> CreateSystemRegistry();

} // namespace Quenmark::Platform
