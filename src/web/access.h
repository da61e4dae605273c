#pragma once
// Access rights and row-level security.
//  - HasAccess: whether a user holds a right on a configured object. The role
//    "Администратор" holds every right; "ПОЛНЫЙ" on an object grants every right on it.
//  - getRLSFilter: the SQL condition that a user's rows of an object must satisfy, read
//    afresh from the configuration file on every call (empty: no restriction).
#include <string>

namespace vorn::web {

inline constexpr const char* kAdministratorRole = "Администратор";
inline constexpr const char* kConfigPath = "./dsl_scripts/main.vorn";

bool HasAccess(const std::string& login, const std::string& object, const std::string& right);

std::string getRLSFilter(const std::string& login, const std::string& object);

// `text` as an SQL text literal: in single quotes, each single quote inside doubled.
std::string SqlText(const std::string& text);

}  // namespace vorn::web
