#pragma once

#include <QString>
#include <QStringView>

// Folding for finding things by name, and only for that: a person typing "hall" expects "The Hall",
// "HALL" and "Hāll" to find it. Identity (ids, extensions, signer names) never goes through here:
// those compare ordinally or by ASCII case (Ascii.h).
namespace Quenmark::TextFolding {

// Compatibility decomposition (NFKD), combining marks dropped, then Unicode full case folding:
// "Hāll" and "HALL" both become "hall", "ﬁ" becomes "fi". A lone surrogate becomes U+FFFD.
QString FoldForSearch(QStringView text);

// Whether `folded` (a text passed through FoldForSearch) holds `foldedNeedle` (likewise folded).
// An empty needle is held by every text.
inline bool Holds(QStringView folded, QStringView foldedNeedle) noexcept
{
    return folded.contains(foldedNeedle);
}

} // namespace Quenmark::TextFolding
