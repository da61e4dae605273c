#pragma once
// Comparing a presented secret (a login password, an endpoint's key) with the configured one.
#include <string>

namespace vorn {

// Whether two passwords are equal, in time that does not depend on where they differ.
bool SamePassword(const std::string& given, const std::string& configured);

}  // namespace vorn
