#pragma once
// Access rights and row-level security.
//  - HasAccess: whether a user holds a right on a configured object. The role
//    "Администратор" holds every right; "ПОЛНЫЙ" on an object grants every right on it.
//  - RowCondition / getRLSFilter: the SQL condition that a user's rows of an object must
//    satisfy, as the configuration file declares it at the time of the call (empty: no
//    restriction; the file is searched once per version of its text, so an edit counts
//    from the next call); while the file is missing or empty the last text read is used.
// Pages do not call these directly: record_access.h makes every decision from them.
#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "web/config_file.h"

namespace vorn::web {

inline constexpr const char* kAdministratorRole = "Администратор";
inline constexpr const char* kConfigPath = "./dsl_scripts/main.vorn";

bool HasAccess(const std::string& login, const std::string& object, const std::string& right);
// Whether `login` is a user in the role "Администратор" (the backups page is theirs).
bool IsAdministrator(const std::string& login);

// The row condition of the user's role for the object (empty: no restriction). When the
// configuration cannot be read and no earlier reading is at hand, an error: the caller
// refuses rather than show rows unrestricted.
Result<std::string> RowCondition(const std::string& login, const std::string& object);

// RowCondition as a condition text for callers that only filter queries: on failure a
// condition no row satisfies, so nothing is shown.
std::string getRLSFilter(const std::string& login, const std::string& object);
inline constexpr const char* kNoRows = "1 = 0";

// The columns that the row conditions of `config` compare with "=" or IN, by object: for
// every role and every registered object, the fields of the object that its declared
// condition names so (as written in the configuration). An index on them serves the
// restricted lists.
std::map<std::string, std::vector<std::string>> RowConditionColumns(const ConfigText& config);

// Forgets the last configuration text read for row conditions (tests).
void ForgetRowConditionSource();

// `text` as an SQL text literal: in single quotes, each single quote inside doubled.
std::string SqlText(const std::string& text);

}  // namespace vorn::web
