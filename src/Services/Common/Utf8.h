#pragma once

#include <QString>

#include <string_view>

namespace Quenmark::Utf8 {

// UTF-8 text as a QString, character for character: a leading U+FEFF is kept (QString::fromUtf8
// drops it as if it were a byte-order mark, which inside a document it is not); malformed bytes
// become U+FFFD. A document's own byte-order mark is the reader's business, before parsing.
QString ToString(std::string_view utf8);

} // namespace Quenmark::Utf8
