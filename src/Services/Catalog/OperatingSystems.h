#pragma once

#include <QStringView>

// Operating systems as the catalog names them (the keys of "latest", an artifact's "os"). Names
// compare exactly; the program itself runs on Win.
namespace Quenmark::OperatingSystems {

inline constexpr QStringView Win = u"win";
inline constexpr QStringView Mac = u"mac";
// An artifact not tied to one system (documentation, presets); never an installer.
inline constexpr QStringView Any = u"any";

} // namespace Quenmark::OperatingSystems
