// JetName: how Jet compares the names of tables and columns: without regard to letter case. One
// rule for every name a statement or a Jet file holds, whether the object lives in a Jet file or
// in a Paradox folder.
#pragma once

#include <string_view>

namespace base {

// True when the two names are the same but for the case of their letters (ASCII, Latin-1,
// Greek, Cyrillic and full-width Latin letters); every other character must match exactly.
bool JetNamesEqual(std::u16string_view a, std::u16string_view b);

}  // namespace base
