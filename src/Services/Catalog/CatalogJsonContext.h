#pragma once

// The catalog's side of the program's JSON reading rules (Services/Common/JsonRecordReader.h,
// shared with the settings file): member names matched without regard to ASCII letter case,
// comments and one trailing comma allowed, unknown members skipped, strict value types, integers
// range-checked, nesting up to 64 levels.

#include "Services/Catalog/Catalog.h"
#include "Services/Common/JsonRecordReader.h"

#include <QStringView>

#include <cstddef>
#include <optional>
#include <string_view>

namespace Quenmark {

class CatalogJsonContext {
public:
    // A catalog from UTF-8 text; nothing when the text breaks the reading rules or is null.
    static std::optional<Catalog> ReadCatalog(std::string_view utf8);
    static std::optional<Catalog> ReadCatalog(QStringView text);

    // Arrays and objects nested deeper than this make a document unreadable (the root is level 1).
    static constexpr std::size_t MaxDepth = JsonRecordReader::MaxDepth;
};

} // namespace Quenmark
