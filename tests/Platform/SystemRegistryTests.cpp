// This machine's registry and folders, checked against keys that scripts/test-windows.sh writes
// with Wine's reg.exe into a throwaway prefix. The script runs these tests twice: built for
// Windows, under Wine (the real advapi32 calls), and built for Linux against the prefix's files,
// so that both implementations are held to the same expectations. Run on their own they skip.

#include "Platform/KnownFolders.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace Quenmark::Platform;

namespace {

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class SystemRegistryTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("QUENMARK_REGISTRY_FIXTURE");
        const char* expanded = std::getenv("QUENMARK_EXPAND_TEST");
        if (!base || !*base || !expanded)
            GTEST_SKIP() << "needs the keys scripts/test-windows.sh writes (QUENMARK_REGISTRY_FIXTURE)";
        m_base = Utf16(base);
        m_expanded = Utf16(expanded);
        m_registry = CreateSystemRegistry();
    }

    std::unique_ptr<RegistryKey> Open(RegistryHive hive, RegistryView view, std::u16string_view sub) const
    {
        const auto root = m_registry->OpenRoot(hive, view);
        return root ? root->OpenSubKey(m_base + u"\\" + std::u16string(sub)) : nullptr;
    }

    std::u16string m_base;
    std::u16string m_expanded;
    std::unique_ptr<Registry> m_registry;
};

TEST_F(SystemRegistryTests, ValuesOfEveryKind)
{
    const auto key = Open(RegistryHive::LocalMachine, RegistryView::Registry64, u"Values");
    ASSERT_TRUE(key);
    struct Case {
        std::u16string_view name;
        std::optional<std::u16string> expected;
    } const cases[] = {
        {u"Text", u"  hello  "},
        {u"TEXT", u"  hello  "},
        {u"Expand", m_expanded + u"\\bin"},
        {u"Number", std::nullopt},
        {u"Bytes", std::nullopt},
        {u"Multi", std::nullopt},
        {u"", u"default"},
        {u"Missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(key->ReadString(c.name), c.expected);
    }
    EXPECT_EQ(key->ValueCount(), 6u);
}

TEST_F(SystemRegistryTests, ViewsAndHivesAreSeparate)
{
    using H = RegistryHive;
    using V = RegistryView;
    const auto text = [&](H hive, V view, std::u16string_view sub) -> std::optional<std::u16string> {
        const auto key = Open(hive, view, sub);
        return key ? key->ReadString(u"Text") : std::optional<std::u16string>(u"<no key>");
    };
    EXPECT_EQ(text(H::LocalMachine, V::Registry64, u"Values"), u"  hello  ");
    EXPECT_EQ(text(H::LocalMachine, V::Default, u"Values"), u"  hello  "); // a 64-bit program's own view
    EXPECT_EQ(text(H::LocalMachine, V::Registry32, u"Values"), u"32-bit");
    EXPECT_EQ(text(H::LocalMachine, V::Registry32, u"Only32"), u"only in the 32-bit view");
    EXPECT_EQ(text(H::LocalMachine, V::Registry64, u"Only32"), u"<no key>");
    EXPECT_EQ(text(H::CurrentUser, V::Default, u"Values"), u"user");

    const auto lower = m_registry->OpenRoot(H::LocalMachine, V::Registry64);
    std::u16string upper = m_base + u"\\VALUES";
    for (char16_t& c : upper)
        c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    ASSERT_TRUE(lower->OpenSubKey(upper));
    EXPECT_FALSE(lower->OpenSubKey(m_base + u"\\NoSuchKey"));
    // A name with a NUL inside names no key, not the key named by the part before the NUL.
    EXPECT_FALSE(lower->OpenSubKey(m_base + u"\\Values" + u'\0' + u"junk"));
    EXPECT_EQ(lower->OpenSubKey(m_base + u"\\Values")->ReadString(std::u16string(u"Text") + u'\0' + u"junk"), std::nullopt);
}

TEST_F(SystemRegistryTests, EmptyKeysAndKeysThatOnlyLeadFurther)
{
    const auto empty = Open(RegistryHive::LocalMachine, RegistryView::Registry64, u"Empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ValueCount(), 0u);
    EXPECT_EQ(empty->ReadString(u""), std::nullopt);

    const auto parent = Open(RegistryHive::LocalMachine, RegistryView::Registry64, u"Parent");
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->ValueCount(), 0u);
    const auto child = parent->OpenSubKey(u"Child");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->ReadString(u"Text"), u"child");
}

void SetVariable(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

TEST_F(SystemRegistryTests, FoldersOfTheMachine)
{
    // The known folder is the system's own: CommonProgramW6432 is the install detector's to read.
    SetVariable("CommonProgramW6432", "C:\\Elsewhere");
    const auto common = CommonProgramFilesFolder();
    ASSERT_TRUE(common);
    EXPECT_TRUE(common->ends_with("Common Files")) << *common;
    EXPECT_TRUE(std::filesystem::is_directory(ToLocalPath(u"C:\\windows\\system32")));
#ifdef _WIN32
    EXPECT_EQ(ToLocalPath(u"C:\\Program Files\\Caf\u00E9"), "C:\\Program Files\\Caf\xC3\xA9");
#endif
}

} // namespace
