#include "Services/Catalog/CatalogJsonContext.h"

#include "Services/Common/JsonTree.h"

#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quenmark {

namespace {

// Member names match their canonical spelling with ASCII letters compared without case; no
// other folding, so that the match never depends on the user's locale.
bool NameIs(std::string_view key, std::string_view name)
{
    if (key.size() != name.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char a = key[i];
        char b = name[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// Binds a parsed document to the catalog records. Every Read… returns false when the value
// breaks a reading rule; the caller then gives up on the whole document.
//
// An explicit null where a string, list, map or record is expected reads as that field's
// default (empty text, empty list or map, a record with its defaults), so that such a document
// stays readable and every consumer still finds a value. Null for a number or a bool is refused,
// and null for an optional field means "no value".
//
// Products are bound while the document is parsed, each as soon as it is complete, so that the
// parsed form of a large catalog never exists whole next to its records.
class CatalogBinder : public JsonTree::MemberSink {
public:
    bool Split(std::string_view rootKey) override
    {
        if (!NameIs(rootKey, "products"))
            return false;
        // Only the last "products" object can end up in the catalog; drop any earlier one now.
        ++m_splits;
        m_products = OrderedMap<Product>();
        return true;
    }

    bool Member(std::string_view key, JsonValue value) override
    {
        Product product;
        if (!ReadProduct(value, product))
            return false;
        m_products.InsertOrAssign(Text(key), std::move(product));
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
                c.Products = ++productsSeen == m_splits ? std::move(m_products) : OrderedMap<Product>();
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

    // ---- value kinds ----

    // A record starts from its defaults; members are applied in document order, so a property
    // that occurs twice (in any letter case) ends with its later value.
    template <typename T, typename Fields>
    bool ReadRecord(JsonValue value, T& out, Fields fields)
    {
        out = T();
        if (value.IsNull())
            return true;
        if (value.Type() != JsonType::Object)
            return false;
        for (auto member : value.Members())
            if (!fields(member.Key(), member.Value(), out))
                return false;
        return true;
    }

    template <typename T, typename Read>
    bool ReadOptionalRecord(JsonValue value, std::optional<T>& out, Read read)
    {
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        return read(value, out.emplace());
    }

    template <typename T, typename Read>
    bool ReadList(JsonValue value, QList<T>& out, Read read)
    {
        out.clear();
        if (value.IsNull())
            return true;
        if (value.Type() != JsonType::Array)
            return false;
        out.reserve(static_cast<qsizetype>(value.Size()));
        for (auto element : value.Elements())
            if (!read(element.Value(), out.emplace_back()))
                return false;
        return true;
    }

    template <typename T, typename Read>
    bool ReadOptionalList(JsonValue value, std::optional<QList<T>>& out, Read read)
    {
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        return ReadList(value, out.emplace(), read);
    }

    // Keys are taken exactly; a key seen again keeps its first place and takes the later value.
    template <typename T, typename Read>
    bool ReadMap(JsonValue value, OrderedMap<T>& out, Read read)
    {
        out = OrderedMap<T>();
        if (value.IsNull())
            return true;
        if (value.Type() != JsonType::Object)
            return false;
        out.reserve(value.Size());
        for (auto member : value.Members()) {
            T entry;
            if (!read(member.Value(), entry))
                return false;
            out.InsertOrAssign(Text(member.Key()), std::move(entry));
        }
        return true;
    }

    bool ReadString(JsonValue value, QString& out, const QString& fallback = QString())
    {
        if (value.IsNull()) {
            out = fallback;
            return true;
        }
        if (value.Type() != JsonType::String)
            return false;
        out = Text(value.AsUtf8());
        return true;
    }

    bool ReadOptionalString(JsonValue value, std::optional<QString>& out)
    {
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        if (value.Type() != JsonType::String)
            return false;
        out = Text(value.AsUtf8());
        return true;
    }

    template <typename Int>
    bool ReadInteger(JsonValue value, Int& out)
    {
        const auto number = value.AsInteger(std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
        if (!number)
            return false;
        out = static_cast<Int>(*number);
        return true;
    }

    bool ReadBool(JsonValue value, bool& out)
    {
        if (value.Type() != JsonType::Bool)
            return false;
        out = value.AsBool();
        return true;
    }

    // Short texts repeat throughout a catalog ("win", "plugin", "vst3", versions, dates): equal
    // ones share one buffer, which QString's implicit sharing makes free.
    QString Text(std::string_view utf8)
    {
        // Keys fit std::string's inline buffer: no allocation, and no view into parser memory
        // that is reused once a product has been bound.
        constexpr std::size_t MaxInterned = 15;
        if (utf8.size() > MaxInterned)
            return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        std::string key(utf8);
        auto found = m_interned.find(key);
        if (found != m_interned.end())
            return found->second;
        QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        m_interned.emplace(std::move(key), text);
        return text;
    }

    std::unordered_map<std::string, QString> m_interned;
    OrderedMap<Product> m_products; // from the latest "products" object
    std::size_t m_splits = 0;
};

} // namespace

std::optional<Catalog> CatalogJsonContext::ReadCatalog(std::string_view utf8)
{
    CatalogBinder binder;
    const auto tree = JsonTree::Parse(utf8, JsonSyntax::Lenient, MaxDepth, binder);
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
