// The demo site's installers: one tiny Windows program, built with mingw-w64 when the demo is first
// built, and copied once per installer file with that file's settings appended after its image
// (the way real self-extracting installers carry their payload). Under Wine it does to the prefix
// what a product's real installer does to a Windows computer, so detection sees the change:
//
//   (no arguments)   install: wait a moment (a real installer takes a while), copy itself to the
//                    install folder as unins000.exe, write the uninstall entry and, for a VST3
//                    plug-in, the bundle's Contents\Resources\moduleinfo.json
//   /VERYSILENT      the same without the wait (the demo's prefix is seeded this way)
//   /SILENT          uninstall, run from that copy: remove the entry and the bundle
//
// The appended settings are UTF-8 lines after a marker line, written by examples/demo-site/make-site.py:
//
//   [quenmark-demo-installer]
//   appId=QuenmarkNinefold         name of the uninstall entry (the catalog's appId), "_is1" added
//   name=The Ninefold              DisplayName
//   version=2.1.0                  DisplayVersion, and the bundle's "Version"
//   hive=HKLM                      HKLM (64-bit view: this program is 64-bit) or HKCU
//   bundle=The Ninefold.vst3       optional: the VST3 bundle's folder name
//
// Exit codes: 0 done, 2 no settings appended, 3 the install folder or the entry could not be written.

#include <windows.h>

#include <string>
#include <vector>

namespace {

const char Marker[] = "\n[quenmark-demo-installer]\n";

struct Settings {
    std::wstring AppId, Name, Version, Hive, Bundle;
};

std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::wstring SelfPath()
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    return std::wstring(buffer.data(), length);
}

std::string ReadWholeFile(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string content;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        content.append(chunk, read);
    CloseHandle(file);
    return content;
}

// The settings appended to this very file; false when there are none.
bool ReadSettings(Settings& settings)
{
    const std::string content = ReadWholeFile(SelfPath());
    const size_t marker = content.rfind(Marker);
    if (marker == std::string::npos)
        return false;
    size_t at = marker + sizeof Marker - 1;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(at, end - at);
        at = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::wstring value = Widen(line.substr(equals + 1));
        if (key == "appId") settings.AppId = value;
        else if (key == "name") settings.Name = value;
        else if (key == "version") settings.Version = value;
        else if (key == "hive") settings.Hive = value;
        else if (key == "bundle") settings.Bundle = value;
    }
    return !settings.AppId.empty() && !settings.Version.empty();
}

HKEY Hive(const Settings& settings) { return settings.Hive == L"HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

std::wstring UninstallKey(const Settings& settings)
{
    return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + settings.AppId + L"_is1";
}

std::wstring Environment(const wchar_t* name, const wchar_t* fallback)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring(fallback);
}

std::wstring InstallFolder(const Settings& settings)
{
    return Environment(L"ProgramW6432", L"C:\\Program Files") + L"\\Quenmark\\" + settings.AppId;
}

std::wstring BundleFolder(const Settings& settings)
{
    return Environment(L"CommonProgramW6432", L"C:\\Program Files\\Common Files") + L"\\VST3\\" + settings.Bundle;
}

// Creates a folder and its missing parents.
void CreateFolders(const std::wstring& path)
{
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

void SetString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
}

std::string JsonString(const std::wstring& text)
{
    std::string quoted = "\"";
    for (const char c : Narrow(text)) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool WriteModuleInfo(const Settings& settings)
{
    const std::wstring resources = BundleFolder(settings) + L"\\Contents\\Resources";
    CreateFolders(resources);
    const std::string json = "{\n  \"Name\": " + JsonString(settings.Name) + ",\n  \"Version\": " + JsonString(settings.Version)
        + ",\n  \"Vendor\": \"Quenmark\"\n}\n";
    const HANDLE file = CreateFileW((resources + L"\\moduleinfo.json").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, json.data(), DWORD(json.size()), &written, nullptr) && written == json.size();
    CloseHandle(file);
    return ok;
}

int Install(const Settings& settings, bool wait)
{
    if (wait)
        Sleep(2000);
    const std::wstring folder = InstallFolder(settings);
    CreateFolders(folder);
    const std::wstring uninstaller = folder + L"\\unins000.exe";
    if (!CopyFileW(SelfPath().c_str(), uninstaller.c_str(), FALSE))
        return 3;
    HKEY key = nullptr;
    if (RegCreateKeyExW(Hive(settings), UninstallKey(settings).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return 3;
    SetString(key, L"DisplayName", settings.Name);
    SetString(key, L"DisplayVersion", settings.Version);
    SetString(key, L"Publisher", L"Quenmark");
    SetString(key, L"InstallLocation", folder + L"\\");
    SetString(key, L"UninstallString", L"\"" + uninstaller + L"\" /SILENT");
    RegCloseKey(key);
    if (!settings.Bundle.empty() && !WriteModuleInfo(settings))
        return 3;
    return 0;
}

int Uninstall(const Settings& settings, bool wait)
{
    if (wait)
        Sleep(1000);
    RegDeleteKeyW(Hive(settings), UninstallKey(settings).c_str());
    if (!settings.Bundle.empty()) {
        const std::wstring bundle = BundleFolder(settings);
        DeleteFileW((bundle + L"\\Contents\\Resources\\moduleinfo.json").c_str());
        RemoveDirectoryW((bundle + L"\\Contents\\Resources").c_str());
        RemoveDirectoryW((bundle + L"\\Contents").c_str());
        RemoveDirectoryW(bundle.c_str());
    }
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int)
{
    Settings settings;
    if (!ReadSettings(settings))
        return 2;
    const std::wstring args = arguments ? arguments : L"";
    const bool quiet = args.find(L"/VERYSILENT") != std::wstring::npos;
    if (!quiet && args.find(L"/SILENT") != std::wstring::npos)
        return Uninstall(settings, true);
    return Install(settings, !quiet);
}
