#include "Services/Settings/SettingsStore.h"

#include "Services/Settings/AppSettingsJson.h"
#include "Services/Common/TextFiles.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace Quenmark {

SettingsStore::SettingsStore(QString dataFolder)
    : m_folder(std::move(dataFolder))
    , m_file(DataFolders::SettingsFile(m_folder))
{
}

AppSettings SettingsStore::Load() const
{
    try {
        if (!QFileInfo::exists(m_file))
            return AppSettings();
        // UTF-8 unless a byte-order mark says otherwise; the mark itself is dropped. Only a regular
        // file is read: a FIFO or a device in its place gives the defaults instead of a hang.
        const std::optional<QByteArray> text = TextFiles::ReadUtf8(m_file, MaxSettingsBytes);
        if (!text)
            return AppSettings();
        return AppSettingsJson::Read(std::string_view(text->constData(), std::size_t(text->size())))
            .value_or(AppSettings());
    } catch (const std::exception&) {
        return AppSettings();
    }
}

void SettingsStore::Save(const AppSettings& settings) const
{
    try {
        const QByteArray text = AppSettingsJson::Write(settings);
        // Never a file that Load would refuse: the earlier file, with the earlier choices, is
        // worth more than a new one that would load as the defaults and then be overwritten.
        if (text.size() > MaxSettingsBytes || !AppSettingsJson::Read(std::string_view(text.constData(), std::size_t(text.size()))))
            return;
        if (!QDir().mkpath(m_folder))
            return;
        TextFiles::WriteAtomically(m_file, text);
    } catch (const std::exception&) {
    }
}

} // namespace Quenmark
