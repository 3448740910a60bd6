#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace Quenmark {

// The one ordering of version texts.
//
// A version is read as four signed 32-bit fields separated by "."; anything after the fourth field
// is ignored. A field that is missing, empty or not a plain decimal integer (optional "+"/"-", ASCII
// digits only, Unicode white space allowed around it, value within int32) counts as 0. No text is
// ever rejected, so a missing or garbled version still has a place in the order: it equals
// 0.0.0.0. Consequently 1.2 == 1.2.0 == 1.02, 1.10 > 1.9, and "1.2.3-beta" reads as 1.2.0.0.
//
// Both operations are pure, allocate nothing and may run on any thread. An absent text and an
// empty one behave the same. Arguments may be QString, QStringView, std::optional<QString> or
// std::nullopt: all convert to std::optional<QStringView> without copying characters.
class VersionCompare {
public:
    // Value of field `index` (0 to 3; a negative index gives 0) of `text`.
    static std::int32_t Field(std::optional<QStringView> text, int index);

    // 1 when `a` is the greater version, -1 when it is the smaller one, 0 when they are equal.
    static int Compare(std::optional<QStringView> a, std::optional<QStringView> b);
};

} // namespace Quenmark
