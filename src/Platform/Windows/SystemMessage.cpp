/*
 * Asks the system for its message on a Windows error code and returns it as UTF-8, or "error" and
 * the number (for example "error 5") when the system has no text for that code.
 */
#include "Platform/Windows/SystemMessage.h"

#include "Platform/Utf16.h"

namespace Quenmark::Platform {

std::string SystemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = length ? ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length))
                                : "error " + std::to_string(error);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER has the system allocate the text, which LocalFree releases;
    // when no message was found, text stays null.
    if (text)
        LocalFree(text);
    return result;
}

} // namespace Quenmark::Platform
