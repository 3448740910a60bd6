#pragma once

// The registry of a Wine prefix: HKEY_LOCAL_MACHINE from <prefix>/system.reg (its 32-bit view is
// the Software\Wow6432Node branch of the same file), HKEY_CURRENT_USER from <prefix>/user.reg.
// Each file is read when its hive is first opened, once per WineRegistry object; later changes to
// the files are seen by the next WineRegistry. Keys stay valid after the registry is gone.

#include "Platform/Registry.h"

#include <memory>
#include <mutex>
#include <string>

namespace Quenmark::Platform {

class WineRegistryFile;

class WineRegistry final : public Registry {
public:
    explicit WineRegistry(std::string prefix);
    ~WineRegistry() override;

    std::unique_ptr<RegistryKey> OpenRoot(RegistryHive hive, RegistryView view) override;

private:
    struct Hive {
        std::once_flag Loaded;
        std::shared_ptr<const WineRegistryFile> File;
    };

    std::shared_ptr<const WineRegistryFile> LoadHive(Hive& hive, const char* fileName);

    std::string m_prefix;
    Hive m_machine;
    Hive m_user;
};

} // namespace Quenmark::Platform
