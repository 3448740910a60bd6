#pragma once

// The real registry through advapi32.

#include "Platform/Registry.h"

namespace Quenmark::Platform {

class WindowsRegistry final : public Registry {
public:
    std::unique_ptr<RegistryKey> OpenRoot(RegistryHive hive, RegistryView view) override;
};

} // namespace Quenmark::Platform
