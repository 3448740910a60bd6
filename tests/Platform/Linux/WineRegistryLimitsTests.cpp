// The Wine prefix's registry files when they are not what a prefix holds: special files in their
// place, files too large, expansions that would not end, keys nested tens of thousands deep, and
// too little memory. Each must leave an empty hive or a bounded value, never a hang or a crash.

#include "Platform/Linux/WineRegistry.h"
#include "Platform/Linux/WineRegistryFile.h"
#include "Platform/Linux/WineRegistryText.h"
#include "Platform/Registry.h"

#include "PlatformTesting.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace Quenmark::Platform;
using namespace Quenmark::PlatformTesting;
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

constexpr const char* Entry = "[Software\\\\Maker\\\\Product] 1\n\"DisplayVersion\"=\"1.0\"\n";

std::optional<std::u16string> ReadVersion(Registry& registry, RegistryHive hive)
{
    const auto root = registry.OpenRoot(hive, RegistryView::Registry64);
    const auto key = root ? root->OpenSubKey(u"Software\\Maker\\Product") : nullptr;
    return key ? key->ReadString(u"DisplayVersion") : std::nullopt;
}

// A read that blocks would hang the whole test run; the alarm ends the process instead, which
// fails the test.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

TEST(WineRegistryLimitsTests, OnlyRegularFilesAreRead)
{
    // make(file, target): puts the special file at `file`; `target` is a free name beside it for
    // what a link points to.
    struct Case {
        const char* what;
        void (*make)(const fs::path& file, const fs::path& target);
        bool readable;
    } const cases[] = {
        {"a regular file", [](const fs::path& file, const fs::path&) { WriteFile(file, Entry); }, true},
        {"a link to a regular file",
         [](const fs::path& file, const fs::path& target) {
             WriteFile(target, Entry);
             fs::create_symlink(target, file);
         },
         true},
        {"a FIFO", [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, false},
        {"a link to a FIFO",
         [](const fs::path& file, const fs::path& target) {
             ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
             fs::create_symlink(target, file);
         },
         false},
        {"a link to /dev/zero", [](const fs::path& file, const fs::path&) { fs::create_symlink("/dev/zero", file); }, false},
        {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }, false},
        {"a dangling link", [](const fs::path& file, const fs::path& target) { fs::create_symlink(target, file); }, false},
        {"a file over the size cap",
         [](const fs::path& file, const fs::path&) {
             WriteFile(file, Entry);
             fs::resize_file(file, WineRegistryFile::MaxFileSize + 1); // sparse: no disk space used
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir prefix;
        for (const char* hiveFile : {"system.reg", "user.reg"})
            c.make(prefix.Path() / hiveFile, prefix.Path() / (std::string(hiveFile) + ".target"));
        const HangGuard guard(20);
        WineRegistry registry(prefix.Path().string());
        const std::optional<std::u16string> expected = c.readable ? std::optional<std::u16string>(u"1.0") : std::nullopt;
        EXPECT_EQ(ReadVersion(registry, RegistryHive::LocalMachine), expected);
        EXPECT_EQ(ReadVersion(registry, RegistryHive::CurrentUser), expected);
        // An unreadable hive is empty, as a missing file is: its root is there, nothing below it.
        const auto root = registry.OpenRoot(RegistryHive::LocalMachine, RegistryView::Registry64);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->ValueCount(), 0u);
    }
}

TEST(WineRegistryLimitsTests, ExpansionStopsWhereWindowsDoes)
{
    const std::string unit(1000, 'x');
    EnvGuard thousand("QUENMARK_WINE_TEST_1000", unit.c_str());
    const std::string huge(100000, 'y');
    EnvGuard big("QUENMARK_WINE_TEST_BIG", huge.c_str());

    // n references to the 1,000-unit variable, then `tail` plain units.
    const auto references = [](int n, std::size_t tail) {
        std::u16string text;
        for (int i = 0; i < n; ++i)
            text += u"%QUENMARK_WINE_TEST_1000%";
        return text + std::u16string(tail, u'.');
    };
    struct Case {
        const char* what;
        std::u16string text;
        std::optional<std::size_t> expandedLength; // nothing: read as stored
    } const cases[] = {
        {"the longest result that fits with its NUL", references(32, 766), 32766},
        {"one unit more fails", references(32, 767), std::nullopt},
        {"a plain text of the longest length", std::u16string(32766, u'a'), 32766},
        {"a plain text one unit longer is kept as it is", std::u16string(32767, u'a'), std::nullopt},
        {"one variable larger than the whole limit", u"%QUENMARK_WINE_TEST_BIG%", std::nullopt},
        {"a short text of many references", references(100000, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string expanded = WineRegistryText::ExpandEnvironment(c.text);
        if (c.expandedLength) {
            EXPECT_EQ(expanded.size(), *c.expandedLength);
            EXPECT_EQ(expanded.find(u'%'), std::u16string::npos);
        } else {
            EXPECT_TRUE(expanded == c.text) << "expanded to " << expanded.size() << " units"; // as stored
        }
    }

    // Through the file: a str(2) value of many references reads as stored.
    std::string line = "\"V\"=str(2):\"";
    for (int i = 0; i < 2000; ++i)
        line += "%QUENMARK_WINE_TEST_BIG%";
    const auto file = WineRegistryFile::Parse("[Test] 1\n" + line + "\"\n");
    const auto value = file.ReadString(*file.FindKey(u"Test"), u"V");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->size(), 2000u * 24u);
}

// In a child process: limits the address space to what it uses now plus `headroom` bytes, runs
// `body` and ends with exit code 0 when it returned true. An allocation past the limit throws
// std::bad_alloc, as on a machine out of memory.
template <typename Body>
[[noreturn]] void RunWithinHeadroom(std::size_t headroom, Body body)
{
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit bound{limit, limit};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &bound) != 0)
        std::_Exit(3);
    std::_Exit(body() ? 0 : 1);
}

TEST(WineRegistryLimitsTests, DeepKeyPathsTakeMemoryInProportionToTheFile)
{
    // One header of 100,000 nested names: 300 KB of text. Stored as whole paths, the keys that lead
    // to it would take some 10 GB; as a tree, a few megabytes.
    constexpr int Depth = 100000;
    std::string header = "[";
    std::u16string deepest;
    std::u16string middle;
    for (int i = 0; i < Depth; ++i) {
        header += i ? "\\\\a" : "a";
        deepest += i ? u"\\A" : u"A";
        if (i == Depth / 2)
            middle = deepest;
    }
    const std::string text = header + "] 1\n\"DisplayVersion\"=\"1.0\"\n";
    const auto parse = [&] {
        const WineRegistryFile file = WineRegistryFile::Parse(text);
        const auto key = file.FindKey(deepest);
        return key && file.ReadString(*key, u"displayversion") == u"1.0" && file.FindKey(middle)
               && !file.FindKey(deepest + u"\\A") && file.KeyCount() == Depth + 1;
    };
    if (AddressSanitizer) {
        // Its shadow memory defeats the address-space limit: check what is found, not the memory.
        EXPECT_TRUE(parse());
        return;
    }
    EXPECT_EXIT(RunWithinHeadroom(64u << 20, parse), ::testing::ExitedWithCode(0), "");
}

TEST(WineRegistryLimitsTests, AHiveTooLargeForMemoryIsUnavailable)
{
    if (AddressSanitizer)
        GTEST_SKIP() << "the address-space limit that simulates a full memory does not work with AddressSanitizer";
    // 8 MiB of distinct keys need some 70 MB of index: more than the child may take.
    TempDir prefix;
    std::string system = Entry;
    char line[32];
    for (int i = 0; system.size() < (8u << 20); ++i) {
        std::snprintf(line, sizeof line, "[K%08d] 1\n", i);
        system += line;
    }
    WriteFile(prefix.Path() / "system.reg", system);
    WriteFile(prefix.Path() / "user.reg", Entry);
    const auto read = [&] {
        WineRegistry registry(prefix.Path().string());
        // The machine's hive cannot be read, and counts as empty; the user's is read as usual.
        return !ReadVersion(registry, RegistryHive::LocalMachine) && ReadVersion(registry, RegistryHive::CurrentUser) == u"1.0";
    };
    EXPECT_EXIT(RunWithinHeadroom(32u << 20, read), ::testing::ExitedWithCode(0), "");
}

} // namespace
