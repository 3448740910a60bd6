// A Windows command-line tail split into the argument vector that Wine joins back together.

#include "Platform/Linux/WindowsCommandLine.h"

#include <gtest/gtest.h>

using Quenmark::Platform::SplitWindowsArguments;

// Each case pairs a tail with its split: three backslashes before a quote give one backslash and a
// literal quote, two give one backslash and open a quoted part, and backslashes not before a quote
// stay as they are.
TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes)
{
    const struct {
        std::u16string tail;
        std::vector<std::u16string> arguments;
    } cases[] = {
        {u"", {}},
        {u"  \t ", {}},
        {u"/S", {u"/S"}},
        {u"  /S   /D=C:\\x  ", {u"/S", u"/D=C:\\x"}},
        {u"/LOG=\"C:\\a b.txt\" next", {u"/LOG=C:\\a b.txt", u"next"}},
        {u"\"unclosed quote", {u"unclosed quote"}},
        {u"a\\\\\\\"b", {u"a\\\"b"}},
        {u"a\\\\\"b c\"", {u"a\\b c"}},
        {u"C:\\path\\", {u"C:\\path\\"}},
        {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitWindowsArguments(c.tail), c.arguments);
}
