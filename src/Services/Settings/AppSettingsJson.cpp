/*
 * Converts AppSettings to and from the settings file's JSON text. Read hands each top-level member
 * to a lambda that routes it by name to a typed call on one JsonRecordReader, which also reads the
 * nested window and sort records. A refusal from most typed calls is returned as is and sinks the
 * whole document, but window and sort failures are absorbed here. Write emits members in a fixed
 * order through JsonWriter: five always, three only when they hold something. SettingsStore::Save
 * runs Write's output back through Read before saving, so both sides must agree on names and
 * shapes.
 */
#include "Services/Settings/AppSettingsJson.h"

#include "Services/Common/JsonRecordReader.h"
#include "Services/Common/JsonWriter.h"

namespace Quenmark {

namespace {

// ReadOptionalRecord fills out only when the value is a record; the inner ReadRecord visits each
// member and hands it to the name switch below.
bool ReadWindow(JsonRecordReader& reader, JsonValue value, std::optional<WindowState>& out)
{
    return reader.ReadOptionalRecord(value, out, [&](JsonValue record, WindowState& window) {
        return reader.ReadRecord(record, window, [&](std::string_view key, JsonValue member, WindowState& w) {
            if (JsonRecordReader::NameIs(key, "x"))
                return reader.ReadInteger(member, w.X);
            if (JsonRecordReader::NameIs(key, "y"))
                return reader.ReadInteger(member, w.Y);
            if (JsonRecordReader::NameIs(key, "width"))
                return reader.ReadInteger(member, w.Width);
            if (JsonRecordReader::NameIs(key, "height"))
                return reader.ReadInteger(member, w.Height);
            if (JsonRecordReader::NameIs(key, "maximized"))
                return reader.ReadBool(member, w.Maximized);
            // An unrecognised member name returns true, so it is skipped rather than failing the
            // window.
            return true;
        });
    });
}

// Same shape as ReadWindow; the caller resets the sort when this returns false.
bool ReadSort(JsonRecordReader& reader, JsonValue value, std::optional<SortChoice>& out)
{
    return reader.ReadOptionalRecord(value, out, [&](JsonValue record, SortChoice& sort) {
        return reader.ReadRecord(record, sort, [&](std::string_view key, JsonValue member, SortChoice& s) {
            if (JsonRecordReader::NameIs(key, "column"))
                return reader.ReadString(member, s.Column);
            if (JsonRecordReader::NameIs(key, "descending"))
                return reader.ReadBool(member, s.Descending);
            return true;
        });
    });
}

} // namespace

std::optional<AppSettings> AppSettingsJson::Read(std::string_view utf8)
{
    JsonRecordReader reader;
    // The defaults give ReadString the value that an explicit null keeps: for example, "filter":
    // null leaves Filter at "All".
    const AppSettings defaults;
    return reader.ReadDocument<AppSettings>(utf8, [&](std::string_view key, JsonValue value, AppSettings& settings) {
        if (JsonRecordReader::NameIs(key, "filter"))
            return reader.ReadString(value, settings.Filter, defaults.Filter);
        if (JsonRecordReader::NameIs(key, "view"))
            return reader.ReadString(value, settings.View, defaults.View);
        // The list reader's result is returned unchanged, so a list it refuses makes Read give
        // nothing at all.
        if (JsonRecordReader::NameIs(key, "knownProducts"))
            return reader.ReadList(value, settings.KnownProducts,
                                   [&](JsonValue element, QString& id) { return reader.ReadString(element, id); });
        if (JsonRecordReader::NameIs(key, "macTargetRoot"))
            return reader.ReadOptionalString(value, settings.MacTargetRoot);
        if (JsonRecordReader::NameIs(key, "macIncludeAax"))
            return reader.ReadOptionalBool(value, settings.MacIncludeAax);
        if (JsonRecordReader::NameIs(key, "window")) {
            // Only where the window opens depends on it: a member this reader cannot take is
            // dropped on its own, and the user's other choices are still read.
            if (!ReadWindow(reader, value, settings.Window))
                settings.Window.reset();
            // True even after the reset, so ReadDocument goes on to the remaining members.
            return true;
        }
        if (JsonRecordReader::NameIs(key, "skippedVersions"))
            return reader.ReadMap(value, settings.SkippedVersions,
                                  [&](JsonValue element, QString& version) { return reader.ReadString(element, version); });
        if (JsonRecordReader::NameIs(key, "sort")) {
            // Only the rows' order depends on it: dropped on its own, as the window's place is.
            if (!ReadSort(reader, value, settings.Sort))
                settings.Sort.reset();
            return true;
        }
        // Unknown top-level names are accepted and ignored.
        return true;
    });
}

// The order of the calls below is the order of the members in the file.
QByteArray AppSettingsJson::Write(const AppSettings& settings)
{
    JsonWriter writer;
    writer.BeginObject();
    writer.Name(u"filter");
    writer.String(settings.Filter);
    writer.Name(u"view");
    writer.String(settings.View);
    writer.Name(u"knownProducts");
    writer.BeginArray();
    for (const QString& id : settings.KnownProducts)
        writer.String(id);
    writer.EndArray();
    writer.Name(u"macTargetRoot");
    // An absent value becomes null, which ReadOptionalString reads back as absent.
    writer.StringOrNull(settings.MacTargetRoot);
    writer.Name(u"macIncludeAax");
    writer.BoolOrNull(settings.MacIncludeAax);
    if (settings.Window) {
        writer.Name(u"window");
        writer.BeginObject();
        writer.Name(u"x");
        writer.Integer(settings.Window->X);
        writer.Name(u"y");
        writer.Integer(settings.Window->Y);
        writer.Name(u"width");
        writer.Integer(settings.Window->Width);
        writer.Name(u"height");
        writer.Integer(settings.Window->Height);
        writer.Name(u"maximized");
        writer.Bool(settings.Window->Maximized);
        writer.EndObject();
    }
    // Testing for emptiness keeps a file without skips in the older five-member form.
    if (!settings.SkippedVersions.empty()) {
        writer.Name(u"skippedVersions");
        writer.BeginObject();
        // OrderedMap iterates in order of first insertion, so products keep the order in which
        // they were first added.
        for (const auto& [productId, version] : settings.SkippedVersions) {
            writer.Name(productId);
            writer.String(version);
        }
        writer.EndObject();
    }
    if (settings.Sort) {
        writer.Name(u"sort");
        writer.BeginObject();
        writer.Name(u"column");
        writer.String(settings.Sort->Column);
        writer.Name(u"descending");
        writer.Bool(settings.Sort->Descending);
        writer.EndObject();
    }
    writer.EndObject();
    return writer.Text();
}

} // namespace Quenmark
