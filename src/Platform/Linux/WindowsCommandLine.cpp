/*
 * Splits a command-line tail into arguments in one left-to-right pass. Blanks between arguments
 * are skipped, then one argument is built until it reaches an unquoted space or tab, or the end.
 */
#include "Platform/Linux/WindowsCommandLine.h"

namespace Quenmark::Platform {

std::vector<std::u16string> SplitWindowsArguments(std::u16string_view tail)
{
    std::vector<std::u16string> arguments;
    std::size_t i = 0;
    const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t'; };
    for (;;) {
        while (i < tail.size() && isSpace(tail[i]))
            ++i;
        if (i >= tail.size())
            break;
        std::u16string argument;
        bool quoted = false;
        while (i < tail.size() && (quoted || !isSpace(tail[i]))) {
            if (tail[i] == u'\\') {
                std::size_t slashes = 0;
                while (i < tail.size() && tail[i] == u'\\') {
                    ++slashes;
                    ++i;
                }
                // Backslashes matter only before a quote. Three backslashes then a quote give one
                // backslash and a literal quote. Four give two backslashes and leave the quote to
                // toggle quoting.
                if (i < tail.size() && tail[i] == u'"') {
                    argument.append(slashes / 2, u'\\');
                    if (slashes % 2 == 1) {
                        argument += u'"';
                        ++i;
                    }
                } else {
                    argument.append(slashes, u'\\');
                }
            } else if (tail[i] == u'"') {
                // Two quotes inside a quoted part stand for one quote.
                if (quoted && i + 1 < tail.size() && tail[i + 1] == u'"') {
                    argument += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += tail[i++];
            }
        }
        // A quoted empty pair is pushed as an empty argument, and a quote left open simply ends at
        // the end of the tail.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

} // namespace Quenmark::Platform
