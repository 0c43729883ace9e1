// JetName: how Jet compares the names of tables and columns: without regard to letter case.
#pragma once

#include <string_view>

namespace jet::mdb {

// True when the two names are the same but for the case of their letters (ASCII, Latin-1,
// Greek, Cyrillic and full-width Latin letters); every other character must match exactly.
bool JetNamesEqual(std::u16string_view a, std::u16string_view b);

}  // namespace jet::mdb
