#pragma once

#include "Services/Settings/AppSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

namespace Quenmark {

// The settings file's JSON form.
//
// Reading follows the catalog's rules (JsonRecordReader): names without regard to ASCII letter
// case, comments and one trailing comma, unknown members skipped, missing members at their
// defaults, strict value types. An explicit null for "filter", "view" or "knownProducts" keeps
// that field's default ("All", "Cards", no ids) and a null inside "knownProducts" is left out, as
// the catalog reader treats nulls in fields with a default; a null "macTargetRoot" or
// "macIncludeAax" means no value. The window's place, "window" (an object of the integers "x",
// "y", "width", "height" and the bool "maximized"), is read on its own: a null or a member of the
// wrong shape leaves it absent without costing the other choices. "skippedVersions" is an object of
// product id to version; a null keeps it empty and a null entry is left out. The rows' sort order,
// "sort" (an object of the string "column" and the bool "descending"), is read as the window's place.
//
// Writing gives one compact line with all five members in the record's order, absent values as
// null, then "window" where there is one, then "skippedVersions" only when it holds an entry, then
// "sort" where there is one (a file without any of them is byte for byte what it was before they
// existed), strings escaped conservatively (JsonWriter): plain ASCII, no byte-order mark, no final
// line break.
class AppSettingsJson {
public:
    // Nothing when the text is not JSON, is not an object (null included) or breaks a rule.
    static std::optional<AppSettings> Read(std::string_view utf8);
    static QByteArray Write(const AppSettings& settings);
};

} // namespace Quenmark
