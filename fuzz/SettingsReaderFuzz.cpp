// Feeds arbitrary bytes to the settings reader. Whatever it accepts must survive the writer: the
// written text is ASCII on one line and reads back as the same settings, and writing those again
// gives the same bytes.

#include "Services/Settings/AppSettingsJson.h"
#include "Services/Common/TextFiles.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As the store reads a file: a byte-order mark chooses the encoding.
    const QByteArray text = Quenmark::TextFiles::ToUtf8(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto settings = Quenmark::AppSettingsJson::Read(View(text));
    if (!settings)
        return 0;

    const QByteArray written = Quenmark::AppSettingsJson::Write(*settings);
    for (char c : written)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80)
            std::abort();
    const auto again = Quenmark::AppSettingsJson::Read(View(written));
    if (!again || *again != *settings)
        std::abort();
    if (Quenmark::AppSettingsJson::Write(*again) != written)
        std::abort();
    return 0;
}
