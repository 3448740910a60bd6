#pragma once

#include "BuildConfig.h"

#include <QString>
#include <QStringView>

namespace Quenmark {

// The maker's web site: every address the program asks for is built here from the site base (an
// origin ending in "/", fixed by the build; tests pass a loopback origin), and messages name the site
// by its host name.
class SiteAddress {
public:
    explicit SiteAddress(QString base = QString::fromUtf8(Build::SiteBase));

    const QString& Base() const { return m_base; }

    // The host name for message texts ("{site}"); the whole base when it has no host.
    const QString& Host() const { return m_host; }

    // base + "catalog.json"
    QString CatalogUrl() const;
    // base + "images/" + id + ".png", the id percent-encoded as one path segment.
    QString PictureUrl(QStringView id) const;
    // base + the artifact's File, as the catalog gives it.
    QString InstallerUrl(QStringView file) const;
    // base + the product's Page, as the catalog gives it.
    QString PageUrl(QStringView page) const;

    friend bool operator==(const SiteAddress& a, const SiteAddress& b) { return a.m_base == b.m_base; }

private:
    QString m_base;
    QString m_host;
};

} // namespace Quenmark
