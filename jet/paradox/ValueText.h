// ValueText: a short readable form of a Value for error messages (texts quoted and shortened,
// bytes in hex), so that an error can name the value at fault.
#pragma once

#include <string>

#include "jet/base/Value.h"

namespace jet::paradox {

std::string ValueText(const Value& v);

}  // namespace jet::paradox
