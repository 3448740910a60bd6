/*
 * Builds each address by plain concatenation onto the base, which must end in "/"; file and page
 * are appended as given. The host comes from parsing the base as a URL, or is the whole base when
 * that has no host.
 */
#include "Services/Common/SiteAddress.h"

#include <QUrl>

namespace Quenmark {

SiteAddress::SiteAddress(QString base)
    : m_base(std::move(base))
    , m_host(QUrl(m_base).host())
{
    if (m_host.isEmpty())
        m_host = m_base;
}

QString SiteAddress::CatalogUrl() const
{
    return m_base + QStringLiteral("catalog.json");
}

QString SiteAddress::PictureUrl(QStringView id) const
{
    // toPercentEncoding also escapes "/", so the id "a/b" stays one segment: images/a%2Fb.png.
    return m_base + QStringLiteral("images/") + QString::fromLatin1(QUrl::toPercentEncoding(id.toString())) +
           QStringLiteral(".png");
}

QString SiteAddress::InstallerUrl(QStringView file) const
{
    return m_base + file.toString();
}

QString SiteAddress::PageUrl(QStringView page) const
{
    return m_base + page.toString();
}

} // namespace Quenmark
