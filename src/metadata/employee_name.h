#pragma once
// The name of a user's employee record, by which employee references are stored.
#include <string>

#include "metadata/metadata.h"

namespace vorn {

// The user's full name (the login when it has none) without surrounding quotes and blanks.
inline std::string EmployeeName(const UserMetadata& user) {
  const std::string& name = user.FullName.empty() ? user.Login : user.FullName;
  size_t begin = name.find_first_not_of("\"' ");
  if (begin == std::string::npos) return "";
  size_t end = name.find_last_not_of("\"' ");
  return name.substr(begin, end - begin + 1);
}

}  // namespace vorn
