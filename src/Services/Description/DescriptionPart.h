#pragma once

#include <QString>

namespace Quenmark {

// One piece of a product description: plain text, or the name of a catalog product (shown bold).
// The text is never empty.
struct DescriptionPart {
    QString Text;
    bool IsProductName = false;

    bool operator==(const DescriptionPart&) const = default;
};

} // namespace Quenmark
