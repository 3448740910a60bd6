#include "Platform/Linux/WineRegistry.h"

#include "Platform/Linux/UpperCase.h"
#include "Platform/Linux/WinePrefix.h"
#include "Platform/Linux/WineRegistryFile.h"

#include <vector>

namespace Quenmark::Platform {

namespace {

constexpr std::u16string_view Software = u"SOFTWARE";
constexpr std::u16string_view Wow6432Node = u"WOW6432NODE";

// Splits an upper-cased key path into its names; false for an empty name inside the path (a
// doubled or leading separator), which names no key. One trailing separator is allowed.
bool SplitPath(std::u16string_view path, std::vector<std::u16string_view>& names)
{
    if (path.ends_with(u'\\'))
        path.remove_suffix(1);
    if (path.empty())
        return true;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = path.find(u'\\', begin);
        const std::u16string_view name = path.substr(begin, end == std::u16string_view::npos ? end : end - begin);
        if (name.empty())
            return false;
        names.push_back(name);
        if (end == std::u16string_view::npos)
            return true;
        begin = end + 1;
    }
}

class WineRegistryKey final : public RegistryKey {
public:
    // path: the key's names as a program sees them (upper-cased); redirect32: the 32-bit view of
    // HKEY_LOCAL_MACHINE, where SOFTWARE\X is stored as SOFTWARE\Wow6432Node\X.
    WineRegistryKey(std::shared_ptr<const WineRegistryFile> file, std::vector<std::u16string> path, bool redirect32,
                    WineRegistryFile::KeyId id)
        : m_file(std::move(file)), m_path(std::move(path)), m_redirect32(redirect32), m_id(id)
    {
    }

    std::unique_ptr<RegistryKey> OpenSubKey(std::u16string_view subPath) const override
    {
        const std::u16string upper = UpperCased(subPath);
        std::vector<std::u16string_view> added;
        if (!SplitPath(upper, added))
            return nullptr;
        std::vector<std::u16string> path = m_path;
        path.insert(path.end(), added.begin(), added.end());

        // HKLM\SOFTWARE itself is shared by both views; the keys below it are redirected.
        // (Windows shares a few keys below it too, such as parts of Classes; nothing here reads them.)
        std::u16string stored;
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (i > 0)
                stored += u'\\';
            stored += path[i];
            if (i == 0 && m_redirect32 && path[0] == Software && path.size() > 1 && path[1] != Wow6432Node)
                stored.append(u"\\").append(Wow6432Node);
        }
        const auto id = m_file->FindKey(stored);
        if (!id)
            return nullptr;
        return std::make_unique<WineRegistryKey>(m_file, std::move(path), m_redirect32, *id);
    }

    std::optional<std::u16string> ReadString(std::u16string_view name) const override
    {
        return m_file->ReadString(m_id, name);
    }

    std::uint32_t ValueCount() const override { return m_file->ValueCount(m_id); }

private:
    std::shared_ptr<const WineRegistryFile> m_file;
    std::vector<std::u16string> m_path;
    bool m_redirect32;
    WineRegistryFile::KeyId m_id;
};

} // namespace

WineRegistry::WineRegistry(std::string prefix) : m_prefix(std::move(prefix)) {}

WineRegistry::~WineRegistry() = default;

std::shared_ptr<const WineRegistryFile> WineRegistry::LoadHive(Hive& hive, const char* fileName)
{
    std::call_once(hive.Loaded, [&] {
        hive.File = std::make_shared<const WineRegistryFile>(
            m_prefix.empty() ? WineRegistryFile() : WineRegistryFile::Load(m_prefix + '/' + fileName));
    });
    return hive.File;
}

std::unique_ptr<RegistryKey> WineRegistry::OpenRoot(RegistryHive hive, RegistryView view)
{
    if (hive == RegistryHive::LocalMachine) {
        return std::make_unique<WineRegistryKey>(LoadHive(m_machine, "system.reg"), std::vector<std::u16string>{},
                                                 view == RegistryView::Registry32, 0);
    }
    // HKEY_CURRENT_USER has one view for what is read here.
    return std::make_unique<WineRegistryKey>(LoadHive(m_user, "user.reg"), std::vector<std::u16string>{}, false, 0);
}

std::unique_ptr<Registry> CreateSystemRegistry()
{
    return std::make_unique<WineRegistry>(WinePrefixPath());
}

} // namespace Quenmark::Platform
