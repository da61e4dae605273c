#pragma once
// The administrator's side of sign-in passwords: the command that turns a password into
// the hash a user's ПАРОЛЬ may hold, and the start-up warnings about passwords kept in
// clear or left at the published defaults.
#include <istream>
#include <ostream>

#include "metadata/registry.h"

namespace vorn::app {

// The command-line form that runs HashPasswordCommand instead of the server.
inline constexpr const char* kHashPasswordOption = "--hash-password";

// Reads one password (the first line of `in`, without its line end) and writes its hash on
// one line of `out`. Returns the process exit status (1 for an empty password).
int HashPasswordCommand(std::istream& in, std::ostream& out, std::ostream& err);

// Logs one "[AUTH] ВНИМАНИЕ" line for each user whose password is one of the built-in
// configuration's published ones, or is kept in clear text.
void WarnAboutPasswords(const Registry& registry);

}  // namespace vorn::app
