// ShellExecuteExW with the "open" verb: the user's default browser for an http(s) address.

#include "Platform/WebAddress.h"

#include <windows.h>
#include <shellapi.h>

namespace Quenmark::Platform {

void OpenWebAddress(const std::u16string& address)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = reinterpret_cast<const wchar_t*>(address.c_str());
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info); // failures are ignored
}

} // namespace Quenmark::Platform
