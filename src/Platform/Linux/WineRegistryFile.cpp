#include "Platform/Linux/WineRegistryFile.h"

#include "Platform/Linux/UpperCase.h"
#include "Platform/Linux/WineRegistryText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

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

} // namespace

WineRegistryFile::WineRegistryFile()
{
    m_keys.emplace_back();
    m_index.emplace(std::u16string(), 0);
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!stream)
        return {};
    std::string text;
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0)
        text.append(buffer, got);
    if (std::ferror(stream.get()))
        return {};
    return Parse(std::move(text));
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
// the continuation lines of a wrapped hex value).
std::size_t WineRegistryFile::ReadValueLine(std::size_t lineBegin, std::size_t lineEnd, KeyId key)
{
    const std::string_view line(m_text.data() + lineBegin, lineEnd - lineBegin);
    const std::size_t skip = lineEnd + 1;
    Value value{key, 0, 0, 0, 0, Kind::Other};

    std::size_t pos = 0;
    if (line[0] == '@') {
        value.NameBegin = static_cast<std::uint32_t>(lineBegin + 1);
        pos = 1;
    } else {
        const std::size_t close = FindClosing(line, 1, '"');
        if (close == std::string_view::npos)
            return skip;
        value.NameBegin = static_cast<std::uint32_t>(lineBegin + 1);
        value.NameSize = static_cast<std::uint32_t>(close - 1);
        pos = close + 1;
    }
    while (pos < line.size() && IsBlankChar(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return skip;
    ++pos;
    while (pos < line.size() && IsBlankChar(line[pos]))
        ++pos;
    const std::string_view data = line.substr(pos);

    const auto takeQuoted = [&](std::size_t quote, Kind kind) {
        const std::size_t close = FindClosing(line, quote + 1, '"');
        if (close == std::string_view::npos)
            return false;
        value.DataBegin = static_cast<std::uint32_t>(lineBegin + quote + 1);
        value.DataSize = static_cast<std::uint32_t>(close - quote - 1);
        value.Type = kind;
        return true;
    };

    bool wrapped = false;
    if (data.starts_with('"')) {
        if (!takeQuoted(pos, Kind::String))
            return skip;
    } else if (data.starts_with("str")) {
        std::size_t at = pos + 3;
        const auto type = ReadTypeNumber(line, at);
        if (!type || at + 1 >= line.size() || line[at] != ':' || line[at + 1] != '"')
            return skip;
        const Kind kind = *type == RegSz ? Kind::String : *type == RegExpandSz ? Kind::ExpandString : Kind::Other;
        if (!takeQuoted(at + 1, kind))
            return skip;
    } else if (data.starts_with("dword:")) {
        if (data.size() < 7 || !IsHexDigit(data[6]))
            return skip;
    } else if (data.starts_with("hex")) {
        std::size_t at = pos + 3;
        Kind kind = Kind::Other;
        if (at < line.size() && line[at] == '(') {
            const auto type = ReadTypeNumber(line, at);
            if (!type)
                return skip;
            kind = *type == RegSz ? Kind::HexString : *type == RegExpandSz ? Kind::HexExpandString : Kind::Other;
        }
        if (at >= line.size() || line[at] != ':')
            return skip;
        value.DataBegin = static_cast<std::uint32_t>(lineBegin + at + 1);
        value.Type = kind;
        wrapped = true;
    } else {
        return skip;
    }

    std::size_t next = skip;
    if (wrapped) {
        // Long byte lists end their lines with a backslash and go on on the next line.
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
        value.DataSize = static_cast<std::uint32_t>(end - value.DataBegin);
        next = end + 1;
    }
    AddValue(value);
    return next;
}

WineRegistryFile::KeyId WineRegistryFile::AddKey(const std::u16string& upperPath)
{
    if (const auto found = m_index.find(upperPath); found != m_index.end())
        return found->second;
    const auto id = static_cast<KeyId>(m_keys.size());
    m_keys.emplace_back();
    m_index.emplace(upperPath, id);
    // The keys that lead to this one exist as well; stop at the first that is already known.
    for (std::size_t cut = upperPath.rfind(u'\\'); cut != std::u16string::npos && cut > 0;
         cut = upperPath.rfind(u'\\', cut - 1)) {
        const auto [it, inserted] = m_index.try_emplace(upperPath.substr(0, cut), static_cast<KeyId>(m_keys.size()));
        if (!inserted)
            break;
        m_keys.emplace_back();
    }
    return id;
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
    const auto found = m_index.find(upper);
    if (found == m_index.end())
        return std::nullopt;
    return found->second;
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
