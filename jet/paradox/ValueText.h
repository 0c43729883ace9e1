// ValueText: a short readable form of a Value for error messages (texts quoted and shortened,
// bytes in hex), so that an error can name the value at fault.
#pragma once

#include <string>

#include "base/Value.h"
#include "jet/Foundation.h"

namespace jet::paradox {

std::string ValueText(const Value& v);

}  // namespace jet::paradox
