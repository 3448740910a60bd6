#include "Platform/Linux/WineRegistryFile.h"

#include "Platform/Linux/UpperCase.h"
#include "Platform/Linux/WineRegistryText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace Quenmark::Platform {

using WineRegistryText::HexDigitValue;

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

// The position of the quote (or other end character) that closes text starting at begin, skipping
// escaped characters; npos when the line ends first.
std::size_t FindClosing(std::string_view line, std::size_t begin, char endChar)
{
    for (std::size_t i = begin; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == endChar)
            return i;
    }
    return std::string_view::npos;
}

// Reads "(N)" at pos, N in hexadecimal as Wine writes the value type; moves pos past it.
std::optional<unsigned> ReadTypeNumber(std::string_view line, std::size_t& pos)
{
    if (pos >= line.size() || line[pos] != '(')
        return std::nullopt;
    unsigned type = 0;
    std::size_t i = pos + 1;
    const std::size_t firstDigit = i;
    for (; i < line.size() && IsHexDigit(line[i]) && i - firstDigit < 8; ++i)
        type = type * 16 + static_cast<unsigned>(HexDigitValue(line[i]));
    if (i == firstDigit || i >= line.size() || line[i] != ')')
        return std::nullopt;
    pos = i + 1;
    return type;
}

constexpr unsigned RegSz = 1;
constexpr unsigned RegExpandSz = 2;

// Calls step(name) for each name of a key path: "A\\B" is A then B, "" names no key below the
// root, and an empty name between two separators is kept as one (Wine never writes such a path; a
// lookup through the registry never asks for one). Stops, returning false, when step does.
template <typename Step>
bool ForEachName(std::u16string_view path, Step step)
{
    if (path.empty())
        return true;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = path.find(u'\\', begin);
        if (!step(path.substr(begin, end == std::u16string_view::npos ? end : end - begin)))
            return false;
        if (end == std::u16string_view::npos)
            return true;
        begin = end + 1;
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// read(), repeated when a signal interrupts it.
ssize_t ReadSome(int fd, char* buffer, std::size_t size)
{
    ssize_t n = 0;
    do
        n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// The whole file when it is a regular file of at most maxSize bytes; nothing otherwise. Opening
// never blocks: without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxSize)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::uintmax_t>(info.st_size) > maxSize)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ReadSome(file.Get(), text.data() + got, text.size() - got);
        if (n < 0)
            return std::nullopt;
        if (n == 0) {
            text.resize(got); // it shrank since fstat
            return text;
        }
        got += static_cast<std::size_t>(n);
    }
    // It may have grown since fstat: read on, still within the cap.
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ReadSome(file.Get(), buffer, sizeof buffer);
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > maxSize)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

std::size_t WineRegistryFile::ChildNameHash::operator()(const ChildName<std::u16string_view>& child) const noexcept
{
    return std::hash<std::u16string_view>{}(child.Name) ^ (std::size_t{child.Parent} * 0x9E3779B97F4A7C15ull);
}

WineRegistryFile::WineRegistryFile()
{
    m_keys.emplace_back();
}

WineRegistryFile WineRegistryFile::Parse(std::string text)
{
    WineRegistryFile file;
    // Values are kept as 32-bit positions; a registry file of 4 GiB is no registry file.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        return file;
    file.m_text = std::move(text);
    file.IndexText();
    return file;
}

WineRegistryFile WineRegistryFile::Load(const std::string& path)
{
    try {
        std::optional<std::string> text = ReadRegularFile(path, MaxFileSize);
        if (text)
            return Parse(std::move(*text));
    } catch (const std::bad_alloc&) {
        // Too large to hold here: the hive cannot be read, like a file that is refused. What was
        // allocated is freed by now.
    }
    return {};
}

void WineRegistryFile::IndexText()
{
    const char* const text = m_text.data();
    const std::size_t size = m_text.size();
    // Values before the first header, or after a broken one, are dropped.
    constexpr KeyId NoKey = std::numeric_limits<KeyId>::max();
    KeyId current = NoKey;
    std::u16string path;          // reused for every header
    std::size_t pos = 0;
    while (pos < size) {
        const void* newline = std::memchr(text + pos, '\n', size - pos);
        std::size_t lineEnd = newline ? static_cast<const char*>(newline) - text : size;
        std::size_t next = lineEnd + 1;
        std::size_t begin = pos;
        while (begin < lineEnd && IsBlankChar(text[begin]))
            ++begin;
        if (begin < lineEnd) {
            const std::string_view line(text + begin, lineEnd - begin);
            if (line[0] == '[') {
                current = NoKey;
                const std::size_t close = FindClosing(line, 1, ']');
                if (close != std::string_view::npos) {
                    path.clear();
                    WineRegistryText::AppendUnescaped(line.substr(1, close - 1), path);
                    UpperCaseInPlace(path);
                    current = AddKey(path);
                }
            } else if ((line[0] == '"' || line[0] == '@') && current != NoKey) {
                next = ReadValueLine(begin, lineEnd, current);
            }
        }
        pos = next;
    }

    if (m_valuesScattered) {
        std::stable_sort(m_values.begin(), m_values.end(), [](const Value& a, const Value& b) { return a.Key < b.Key; });
        for (KeyValues& key : m_keys)
            key = {};
        for (std::uint32_t i = 0; i < m_values.size(); ++i) {
            KeyValues& key = m_keys[m_values[i].Key];
            if (key.Count++ == 0)
                key.First = i;
        }
    }
}

// Reads the value on the line [lineBegin, lineEnd) and returns where the next line starts (after
// the continuation lines of a wrapped hex value). A line that is not a readable value is skipped.
std::size_t WineRegistryFile::ReadValueLine(std::size_t lineBegin, std::size_t lineEnd, KeyId key)
{
    const std::string_view line(m_text.data() + lineBegin, lineEnd - lineBegin);
    const std::size_t skip = lineEnd + 1;
    Value value{key, 0, 0, 0, 0, Kind::Other};

    const std::optional<std::size_t> afterName = ReadValueName(line, lineBegin, value);
    if (!afterName)
        return skip;
    const std::optional<std::size_t> dataBegin = SkipAssignment(line, *afterName);
    if (!dataBegin)
        return skip;
    std::size_t next = skip;
    switch (ReadValueData(line, lineBegin, *dataBegin, value)) {
    case DataPart::Unreadable:
        return skip;
    case DataPart::OnLine:
        break;
    case DataPart::ByteList: {
        const std::size_t end = ByteListEnd(lineBegin, lineEnd);
        value.DataSize = static_cast<std::uint32_t>(end - value.DataBegin);
        next = end + 1;
        break;
    }
    }
    AddValue(value);
    return next;
}

// The name: @ (the default value, an empty name) or "Name" (the escaped text between the quotes).
// Returns the position after it; nothing when the quote never closes.
std::optional<std::size_t> WineRegistryFile::ReadValueName(std::string_view line, std::size_t lineBegin,
                                                           Value& value)
{
    value.NameBegin = static_cast<std::uint32_t>(lineBegin + 1);
    if (line[0] == '@')
        return 1;
    const std::size_t close = FindClosing(line, 1, '"');
    if (close == std::string_view::npos)
        return std::nullopt;
    value.NameSize = static_cast<std::uint32_t>(close - 1);
    return close + 1;
}

// The "=" after the name, with blanks on either side: the position of the data, or nothing when
// there is no "=".
std::optional<std::size_t> WineRegistryFile::SkipAssignment(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && IsBlankChar(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    ++pos;
    while (pos < line.size() && IsBlankChar(line[pos]))
        ++pos;
    return pos;
}

// The data from `pos` on: "..." and str(N):"..." are kept as the text between the quotes,
// dword:... is a value of another kind, and hex:... and hex(N):... start a byte list whose size
// the caller settles once it knows where the list ends.
WineRegistryFile::DataPart WineRegistryFile::ReadValueData(std::string_view line, std::size_t lineBegin,
                                                           std::size_t pos, Value& value)
{
    const std::string_view data = line.substr(pos);
    const auto takeQuoted = [&](std::size_t quote, Kind kind) {
        const std::size_t close = FindClosing(line, quote + 1, '"');
        if (close == std::string_view::npos)
            return DataPart::Unreadable;
        value.DataBegin = static_cast<std::uint32_t>(lineBegin + quote + 1);
        value.DataSize = static_cast<std::uint32_t>(close - quote - 1);
        value.Type = kind;
        return DataPart::OnLine;
    };

    if (data.starts_with('"'))
        return takeQuoted(pos, Kind::String);
    if (data.starts_with("str")) {
        std::size_t at = pos + 3;
        const auto type = ReadTypeNumber(line, at);
        if (!type || at + 1 >= line.size() || line[at] != ':' || line[at + 1] != '"')
            return DataPart::Unreadable;
        const Kind kind = *type == RegSz ? Kind::String : *type == RegExpandSz ? Kind::ExpandString : Kind::Other;
        return takeQuoted(at + 1, kind);
    }
    if (data.starts_with("dword:"))
        return data.size() < 7 || !IsHexDigit(data[6]) ? DataPart::Unreadable : DataPart::OnLine;
    if (data.starts_with("hex")) {
        std::size_t at = pos + 3;
        Kind kind = Kind::Other;
        if (at < line.size() && line[at] == '(') {
            const auto type = ReadTypeNumber(line, at);
            if (!type)
                return DataPart::Unreadable;
            kind = *type == RegSz ? Kind::HexString : *type == RegExpandSz ? Kind::HexExpandString : Kind::Other;
        }
        if (at >= line.size() || line[at] != ':')
            return DataPart::Unreadable;
        value.DataBegin = static_cast<std::uint32_t>(lineBegin + at + 1);
        value.Type = kind;
        return DataPart::ByteList;
    }
    return DataPart::Unreadable;
}

// Where a byte list that starts on the line [lineBegin, lineEnd) ends: long lists end their lines
// with a backslash and go on on the next line.
std::size_t WineRegistryFile::ByteListEnd(std::size_t lineBegin, std::size_t lineEnd) const
{
    std::size_t end = lineEnd;
    const auto endsWithBackslash = [this](std::size_t from, std::size_t to) {
        while (to > from && (m_text[to - 1] == '\r' || IsBlankChar(m_text[to - 1])))
            --to;
        return to > from && m_text[to - 1] == '\\';
    };
    std::size_t from = lineBegin;
    while (endsWithBackslash(from, end) && end < m_text.size()) {
        from = end + 1;
        const void* newline = std::memchr(m_text.data() + from, '\n', m_text.size() - from);
        end = newline ? static_cast<const char*>(newline) - m_text.data() : m_text.size();
    }
    return end;
}

WineRegistryFile::KeyId WineRegistryFile::AddKey(std::u16string_view upperPath)
{
    // The keys that lead to this one exist as well, whether or not the file names them.
    KeyId key = 0;
    ForEachName(upperPath, [&](std::u16string_view name) {
        if (const auto found = m_children.find(ChildName<std::u16string_view>{key, name}); found != m_children.end()) {
            key = found->second;
            return true;
        }
        const auto id = static_cast<KeyId>(m_keys.size());
        m_keys.emplace_back();
        m_children.emplace(ChildName<std::u16string>{key, std::u16string(name)}, id);
        key = id;
        return true;
    });
    return key;
}

void WineRegistryFile::AddValue(const Value& value)
{
    KeyValues& key = m_keys[value.Key];
    if (key.Count == 0)
        key.First = static_cast<std::uint32_t>(m_values.size());
    else if (key.First + key.Count != m_values.size())
        m_valuesScattered = true;
    ++key.Count;
    m_values.push_back(value);
}

void WineRegistryFile::DecodeName(const Value& value, std::u16string& out) const
{
    out.clear();
    WineRegistryText::AppendUnescaped(std::string_view(m_text).substr(value.NameBegin, value.NameSize), out);
    UpperCaseInPlace(out);
}

std::optional<WineRegistryFile::KeyId> WineRegistryFile::FindKey(std::u16string_view path) const
{
    const std::u16string upper = UpperCased(path);
    KeyId key = 0;
    const bool found = ForEachName(upper, [&](std::u16string_view name) {
        const auto child = m_children.find(ChildName<std::u16string_view>{key, name});
        if (child == m_children.end())
            return false;
        key = child->second;
        return true;
    });
    if (!found)
        return std::nullopt;
    return key;
}

std::optional<std::u16string> WineRegistryFile::ReadString(KeyId key, std::u16string_view name) const
{
    if (key >= m_keys.size())
        return std::nullopt;
    const std::u16string wanted = UpperCased(name);
    const KeyValues& values = m_keys[key];
    std::u16string candidate;
    // The last of two values with the same name wins, as when Wine loads the file.
    for (std::uint32_t i = values.First + values.Count; i-- > values.First;) {
        const Value& value = m_values[i];
        DecodeName(value, candidate);
        if (candidate != wanted)
            continue;
        const std::string_view data = std::string_view(m_text).substr(value.DataBegin, value.DataSize);
        std::u16string text;
        switch (value.Type) {
        case Kind::String:
        case Kind::ExpandString:
            WineRegistryText::AppendUnescaped(data, text);
            break;
        case Kind::HexString:
        case Kind::HexExpandString:
            if (!WineRegistryText::AppendHexUnits(data, text))
                return std::nullopt;
            break;
        case Kind::Other:
            return std::nullopt;
        }
        WineRegistryText::CutAtNul(text);
        if (value.Type == Kind::ExpandString || value.Type == Kind::HexExpandString)
            return WineRegistryText::ExpandEnvironment(text);
        return text;
    }
    return std::nullopt;
}

std::uint32_t WineRegistryFile::ValueCount(KeyId key) const
{
    if (key >= m_keys.size())
        return 0;
    const KeyValues& values = m_keys[key];
    if (values.Count <= 1)
        return values.Count;
    std::vector<std::u16string> names(values.Count);
    for (std::uint32_t i = 0; i < values.Count; ++i)
        DecodeName(m_values[values.First + i], names[i]);
    std::sort(names.begin(), names.end());
    return static_cast<std::uint32_t>(std::unique(names.begin(), names.end()) - names.begin());
}

} // namespace Quenmark::Platform
