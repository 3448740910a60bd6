// Every address the program asks for, built from the site base; the host name for messages.

#include "Services/Common/SiteAddress.h"

#include <gtest/gtest.h>

using namespace Quenmark;

namespace {

// Every address is the base followed by a fixed relative part: catalog.json, images/<id>.png, or
// the given page path as it stands. An empty page path yields the base itself.
TEST(SiteAddressTests, BuildsEveryAddressFromTheBase)
{
    // The base ends in a slash, and none of the expected results doubles it where a relative part
    // is appended.
    const SiteAddress site(QStringLiteral("https://quenmark.example/"));
    EXPECT_EQ(site.Base(), QStringLiteral("https://quenmark.example/"));
    EXPECT_EQ(site.CatalogUrl(), QStringLiteral("https://quenmark.example/catalog.json"));
    EXPECT_EQ(site.PictureUrl(u"tide-verb"), QStringLiteral("https://quenmark.example/images/tide-verb.png"));
    EXPECT_EQ(site.InstallerUrl(u"downloads/TideVerb-2.1.0.exe"),
              QStringLiteral("https://quenmark.example/downloads/TideVerb-2.1.0.exe"));
    EXPECT_EQ(site.PageUrl(u"products/tide-verb/"), QStringLiteral("https://quenmark.example/products/tide-verb/"));
    EXPECT_EQ(site.PageUrl(u""), QStringLiteral("https://quenmark.example/"));

    // A base below the origin keeps its path.
    const SiteAddress below(QStringLiteral("http://127.0.0.1:8080/mirror/"));
    EXPECT_EQ(below.CatalogUrl(), QStringLiteral("http://127.0.0.1:8080/mirror/catalog.json"));
    EXPECT_EQ(below.PictureUrl(u"p"), QStringLiteral("http://127.0.0.1:8080/mirror/images/p.png"));
}

// Characters that could end the segment or alter the URL are percent-encoded, such as slash,
// backslash, question mark, equals, hash and percent. Non-ASCII text is encoded from its UTF-8
// bytes, so é becomes %C3%A9. Letters, digits, hyphen, dot, underscore and tilde stay as they are.
TEST(SiteAddressTests, PictureIdsArePercentEncodedAsOneSegment)
{
    const SiteAddress site(QStringLiteral("https://quenmark.example/"));
    struct Case {
        const char16_t* Id;
        const char* Segment;
    } const cases[] = {
        {u"plain-id_1.0~x", "plain-id_1.0~x"},
        {u"a b", "a%20b"},
        {u"../secret", "..%2Fsecret"},
        {u"a\\b", "a%5Cb"},
        {u"q?x=1#frag", "q%3Fx%3D1%23frag"},
        {u"100%", "100%25"},
        {u"caf\u00E9", "caf%C3%A9"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        const QString id = QStringView(c.Id).toString();
        SCOPED_TRACE(id.toStdString());
        // Each expected Segment is pure ASCII, so QLatin1String widens it without change.
        EXPECT_EQ(site.PictureUrl(id), QStringLiteral("https://quenmark.example/images/") + QLatin1String(c.Segment) +
                                           QStringLiteral(".png"));
    }
}

TEST(SiteAddressTests, HostForMessages)
{
    EXPECT_EQ(SiteAddress(QStringLiteral("https://quenmark.example/")).Host(), QStringLiteral("quenmark.example"));
    // The host comes back lower-cased and without its port.
    EXPECT_EQ(SiteAddress(QStringLiteral("https://Quenmark.Example:8443/")).Host(), QStringLiteral("quenmark.example"));
    EXPECT_EQ(SiteAddress(QStringLiteral("http://127.0.0.1:49152/")).Host(), QStringLiteral("127.0.0.1"));
    // An IPv6 literal also loses its square brackets.
    EXPECT_EQ(SiteAddress(QStringLiteral("http://[::1]:8080/")).Host(), QStringLiteral("::1"));
    // Without a host the whole base stands in, so a message never names an empty site.
    EXPECT_EQ(SiteAddress(QStringLiteral("not a url")).Host(), QStringLiteral("not a url"));
    // Two SiteAddress objects built from the same base compare equal.
    EXPECT_EQ(SiteAddress(QStringLiteral("https://a.example/")), SiteAddress(QStringLiteral("https://a.example/")));
}

} // namespace
