// Files inside the Wine prefix found whatever the letter case of their names, as Wine finds them.

#include "Platform/PathLookup.h"

#include "PlatformTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Quenmark::Platform;
using namespace Quenmark::PlatformTesting;
namespace fs = std::filesystem;

namespace {

TEST(WinePathLookupTests, NamesMatchWithoutRegardToLetterCase)
{
    TempDir root;
    const std::string base = root.Path().string();
    WriteFile(root.Path() / "VST3/zedverb.vst3/Contents/Resources/moduleinfo.json", "{}");
    WriteFile(root.Path() / "VST3/\xC3\x9C" "berVerb.vst3/info", "{}"); // Ü
    WriteFile(root.Path() / "VST3/Twin.vst3/info", "{}");
    WriteFile(root.Path() / "VST3/twin.VST3/info", "{}");
    WriteFile(root.Path() / "VST3/TWIN.vst3/info", "{}");

    struct Case {
        const char* relative;
        std::string expected; // below base; empty for none
    } const cases[] = {
        {"VST3/zedverb.vst3/Contents/Resources/moduleinfo.json", "/VST3/zedverb.vst3/Contents/Resources/moduleinfo.json"},
        {"VST3/ZedVerb.vst3/Contents/Resources/moduleinfo.json", "/VST3/zedverb.vst3/Contents/Resources/moduleinfo.json"},
        {"vst3/ZEDVERB.VST3/contents/RESOURCES/ModuleInfo.json", "/VST3/zedverb.vst3/Contents/Resources/moduleinfo.json"},
        {"VST3/\xC3\xBC" "BERVERB.vst3/INFO", "/VST3/\xC3\x9C" "berVerb.vst3/info"}, // ü matches Ü, as in Wine
        // A name that exists as written is taken; among the others, the first in byte order.
        {"VST3/twin.VST3/info", "/VST3/twin.VST3/info"},
        {"VST3/Twin.Vst3/info", "/VST3/TWIN.vst3/info"},
        {"VST3/ZedVerb.vst3/Contents/Resources/moduleinfo.jsonx", ""},
        {"VST3/ZedVerb.vst3/../zedverb.vst3", ""},
        {"VST3/./ZedVerb.vst3", ""},
        {"VST3//ZedVerb.vst3", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(FindIgnoringCase(base, c.relative), c.expected.empty() ? std::string() : base + c.expected);
    }
    EXPECT_EQ(FindIgnoringCase(base + "/missing", "VST3"), "");
}

} // namespace
