// A tiny Windows installer for the Wine tests, built with mingw-w64 at test time. Without
// arguments it installs: copies itself to C:\QuenmarkWineTest\unins000.exe and registers an
// uninstall entry whose command runs that copy with /SILENT. With /SILENT it uninstalls: removes
// the entry. It exits with code 7 either way: installers' exit codes are not examined.

#include <windows.h>

#include <cwchar>

namespace {

const wchar_t* const Key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuenmarkWineTest_is1";
const wchar_t* const Folder = L"C:\\QuenmarkWineTest";
const wchar_t* const Uninstaller = L"C:\\QuenmarkWineTest\\unins000.exe";

void SetString(HKEY key, const wchar_t* name, const wchar_t* value)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   DWORD((std::wcslen(value) + 1) * sizeof(wchar_t)));
}

int Install()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    CreateDirectoryW(Folder, nullptr);
    if (!CopyFileW(self, Uninstaller, FALSE))
        return 1;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Key, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 2;
    SetString(key, L"DisplayName", L"Quenmark Wine Test");
    SetString(key, L"DisplayVersion", L"1.2.3");
    SetString(key, L"InstallLocation", L"C:\\QuenmarkWineTest\\");
    SetString(key, L"UninstallString", L"\"C:\\QuenmarkWineTest\\unins000.exe\" /SILENT");
    RegCloseKey(key);
    return 7;
}

int Uninstall()
{
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, Key) == ERROR_SUCCESS ? 7 : 3;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int)
{
    return std::wcsstr(arguments, L"/SILENT") ? Uninstall() : Install();
}
