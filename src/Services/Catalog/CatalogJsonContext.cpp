#include "Services/Catalog/CatalogJsonContext.h"

#include "Services/Common/JsonRecordReader.h"
#include "Services/Common/JsonTree.h"

#include <optional>
#include <string_view>

namespace Quenmark {

namespace {

// Binds a parsed document to the catalog records with the shared reading rules. Every Read…
// returns false when the value breaks a rule; the caller then gives up on the whole document.
//
// An explicit null where a string, list or record field is expected reads as that field's default
// (empty text, empty list, a record with its defaults), so that such a document stays readable and
// every consumer still finds a value. A null entry of a map or element of a list, by contrast, is
// an entry without a value and is left out: a "latest" entry without a value must not read as
// the empty version, which would hide the first release's version.
//
// Products are bound while the document is parsed, each as soon as it is complete, so that the
// parsed form of a large catalog never exists whole next to its records.
class CatalogBinder : public JsonTree::MemberSink, private JsonRecordReader {
public:
    bool Split(std::string_view rootKey) override
    {
        if (!NameIs(rootKey, "products"))
            return false;
        // Only the last "products" object can end up in the catalog; drop any earlier one now.
        ++m_splits;
        m_products = OrderedMap<Product>();
        m_productsBuilder.emplace(m_products);
        return true;
    }

    bool Member(std::string_view key, JsonValue value) override
    {
        if (value.IsNull()) {
            m_productsBuilder->SetWithoutValue(Text(key));
            return true;
        }
        Product product;
        if (!ReadProduct(value, product))
            return false;
        m_productsBuilder->Set(Text(key), std::move(product));
        return true;
    }

    // The root object, after the parse; its "products" objects arrive empty (see Split).
    bool ReadCatalog(JsonValue value, Catalog& out)
    {
        std::size_t productsSeen = 0;
        return ReadRecord(value, out, [this, &productsSeen](std::string_view key, JsonValue v, Catalog& c) {
            if (NameIs(key, "schemaVersion"))
                return ReadInteger(v, c.SchemaVersion);
            if (NameIs(key, "generated"))
                return ReadOptionalString(v, c.Generated);
            if (NameIs(key, "products")) {
                if (v.Type() != JsonType::Object)
                    return ReadMap(v, c.Products, [this](JsonValue p, Product& product) { return ReadProduct(p, product); });
                if (++productsSeen == m_splits) {
                    m_productsBuilder->Finish();
                    c.Products = std::move(m_products);
                } else {
                    c.Products = OrderedMap<Product>();
                }
            }
            return true;
        });
    }

private:
    bool ReadProduct(JsonValue value, Product& out)
    {
        return ReadRecord(value, out, [this](std::string_view key, JsonValue v, Product& p) {
            if (NameIs(key, "name"))
                return ReadString(v, p.Name);
            if (NameIs(key, "page"))
                return ReadString(v, p.Page);
            if (NameIs(key, "beacon"))
                return ReadString(v, p.Beacon);
            if (NameIs(key, "repo"))
                return ReadString(v, p.Repo);
            if (NameIs(key, "description"))
                return ReadOptionalString(v, p.Description);
            if (NameIs(key, "install"))
                return ReadOptionalRecord(v, p.Install, [this](JsonValue i, InstallInfo& info) { return ReadInstall(i, info); });
            if (NameIs(key, "latest"))
                return ReadMap(v, p.Latest, [this](JsonValue s, QString& text) { return ReadString(s, text); });
            if (NameIs(key, "releases"))
                return ReadList(v, p.Releases, [this](JsonValue r, Release& release) { return ReadRelease(r, release); });
            if (NameIs(key, "addons"))
                return ReadOptionalList(v, p.AddOns, [this](JsonValue a, AddOnDef& addOn) { return ReadAddOnDef(a, addOn); });
            return true;
        });
    }

    bool ReadInstall(JsonValue value, InstallInfo& out)
    {
        return ReadRecord(value, out, [this](std::string_view key, JsonValue v, InstallInfo& info) {
            if (NameIs(key, "win"))
                return ReadOptionalRecord(v, info.Win, [this](JsonValue w, InstallTarget& t) { return ReadWinTarget(w, t); });
            if (NameIs(key, "mac"))
                return ReadOptionalRecord(v, info.Mac, [this](JsonValue m, MacInstallTarget& t) { return ReadMacTarget(m, t); });
            return true;
        });
    }

    bool ReadWinTarget(JsonValue value, InstallTarget& out)
    {
        return ReadRecord(value, out, [this](std::string_view key, JsonValue v, InstallTarget& t) {
            if (NameIs(key, "appId"))
                return ReadString(v, t.AppId);
            if (NameIs(key, "kind"))
                return ReadString(v, t.Kind);
            if (NameIs(key, "bundle"))
                return ReadOptionalString(v, t.Bundle);
            if (NameIs(key, "hkcuAddons"))
                return ReadOptionalList(v, t.HkcuAddons, [this](JsonValue a, Addon& addon) { return ReadAddon(a, addon); });
            return true;
        });
    }

    bool ReadMacTarget(JsonValue value, MacInstallTarget& out)
    {
        return ReadRecord(value, out, [this](std::string_view key, JsonValue v, MacInstallTarget& t) {
            if (NameIs(key, "kind"))
                return ReadString(v, t.Kind);
            if (NameIs(key, "bundle"))
                return ReadOptionalString(v, t.Bundle);
            return true;
        });
    }

    bool ReadAddon(JsonValue value, Addon& out)
    {
        return ReadRecord(value, out, [this](std::string_view key, JsonValue v, Addon& a) {
            if (NameIs(key, "id"))
                return ReadString(v, a.Id);
            if (NameIs(key, "appId"))
                return ReadString(v, a.AppId);
            return true;
        });
    }

    bool ReadRelease(JsonValue value, Release& out)
    {
        return ReadRecord(value, out, [this](std::string_view key, JsonValue v, Release& r) {
            if (NameIs(key, "version"))
                return ReadString(v, r.Version);
            if (NameIs(key, "date"))
                return ReadString(v, r.Date);
            if (NameIs(key, "soundChange"))
                return ReadString(v, r.SoundChange, Release().SoundChange);
            if (NameIs(key, "summary"))
                return ReadString(v, r.Summary);
            if (NameIs(key, "artifacts"))
                return ReadList(v, r.Artifacts, [this](JsonValue a, Artifact& artifact) { return ReadArtifact(a, artifact); });
            return true;
        });
    }

    bool ReadArtifact(JsonValue value, Artifact& out)
    {
        return ReadRecord(value, out, [this](std::string_view key, JsonValue v, Artifact& a) {
            if (NameIs(key, "component"))
                return ReadString(v, a.Component);
            if (NameIs(key, "os"))
                return ReadString(v, a.Os);
            if (NameIs(key, "variant"))
                return ReadString(v, a.Variant);
            if (NameIs(key, "file"))
                return ReadString(v, a.File);
            if (NameIs(key, "bytes"))
                return ReadInteger(v, a.Bytes);
            if (NameIs(key, "sha256"))
                return ReadString(v, a.Sha256);
            if (NameIs(key, "signed"))
                return ReadBool(v, a.Signed);
            return true;
        });
    }

    bool ReadAddOnDef(JsonValue value, AddOnDef& out)
    {
        return ReadRecord(value, out, [this](std::string_view key, JsonValue v, AddOnDef& a) {
            if (NameIs(key, "id"))
                return ReadString(v, a.Id);
            if (NameIs(key, "name"))
                return ReadString(v, a.Name);
            if (NameIs(key, "component"))
                return ReadString(v, a.Component);
            if (NameIs(key, "description"))
                return ReadOptionalString(v, a.Description);
            if (NameIs(key, "win"))
                return ReadOptionalRecord(v, a.Win, [this](JsonValue w, AddOnWin& win) {
                    return ReadRecord(w, win, [this](std::string_view k, JsonValue x, AddOnWin& r) {
                        return NameIs(k, "appId") ? ReadString(x, r.AppId) : true;
                    });
                });
            if (NameIs(key, "mac"))
                return ReadOptionalRecord(v, a.Mac, [this](JsonValue m, AddOnMac& mac) {
                    return ReadRecord(m, mac, [this](std::string_view k, JsonValue x, AddOnMac& r) {
                        return NameIs(k, "pkgId") ? ReadString(x, r.PkgId) : true;
                    });
                });
            return true;
        });
    }

    OrderedMap<Product> m_products; // from the latest "products" object
    std::optional<JsonRecordReader::MapBuilder<Product>> m_productsBuilder;
    std::size_t m_splits = 0;
};

} // namespace

std::optional<Catalog> CatalogJsonContext::ReadCatalog(std::string_view utf8)
{
    CatalogBinder binder;
    const auto tree = JsonTree::Parse(utf8, JsonSyntax::Lenient, JsonRecordReader::MaxDepth, binder);
    if (!tree)
        return std::nullopt;
    const JsonValue root = tree->Root();
    if (root.Type() != JsonType::Object) // the literal null, and every non-object, is no catalog
        return std::nullopt;
    Catalog catalog;
    if (!binder.ReadCatalog(root, catalog))
        return std::nullopt;
    return catalog;
}

std::optional<Catalog> CatalogJsonContext::ReadCatalog(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return ReadCatalog(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace Quenmark
