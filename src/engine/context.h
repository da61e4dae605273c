#pragma once
// The execution context of one run of configured logic: its named variables, the acting
// user and role, the object whose logic runs, and the errors collected so far.
//
// Ownership: the run that creates a context owns it and drops it when the run ends.
// Thread safety: SetVar, GetVar, AddError and their relatives take the context's lock; the
// statements of one run are carried out one after another on one thread.
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"
#include "metadata/metadata.h"
#include "metadata/registry.h"

namespace vorn {

// Reserved variable names through which statements and their callers communicate.
namespace var {
inline constexpr const char* kData = "data";
inline constexpr const char* kConstants = "Константы";
inline constexpr const char* kArgs = "args";
inline constexpr const char* kRequestBody = "request_body";
inline constexpr const char* kReturn = "_return";
inline constexpr const char* kIsReturned = "_is_returned";
inline constexpr const char* kBreak = "_break";
inline constexpr const char* kContinue = "_continue";
inline constexpr const char* kLastCallResult = "_last_call_result";
inline constexpr const char* kApiStatus = "_api_status";
inline constexpr const char* kApiResponse = "_api_response";
}  // namespace var

// A failure that unwinds out of a statement handler (a reserved flag holding no boolean, a
// limit reached deep inside a run). Every entry point of configured logic catches it (and
// any other exception) and turns it into its error message; it never leaves the engine.
class LogicFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Context {
 public:
  Context(std::optional<ObjectMetadata> subject, std::string user, std::string role, Registry& registry);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  void SetVar(const std::string& name, Value value);
  // The variable's value; a variable set to null is found, with a null value.
  std::optional<Value> GetVar(const std::string& name) const;
  bool HasVar(const std::string& name) const;
  // A copy of every variable (the values share their lists and records).
  Record Variables() const;

  void AddError(std::string message);
  std::vector<std::string> Errors() const;

  // One stamped SYS line on standard output.
  void Log(std::string_view message) const;

  // Reads a reserved flag ("_is_returned", "_break", "_continue"): false when unset;
  // throws LogicFailure when it holds anything but a boolean.
  bool Flag(const char* name) const;

  // The object whose logic runs (document, collection, procedure, schedule, API object).
  const std::optional<ObjectMetadata> Subject;
  const std::string User;
  const std::string Role;
  vorn::Registry& Registry;

  // How many ЦИКЛ statements of this run enclose the statement being carried out; ПРЕРВАТЬ
  // and ПРОДОЛЖИТЬ set their flags only inside a loop.
  int loop_depth = 0;

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, Value> variables_;
  std::vector<std::string> errors_;
};

// A context for `subject` run by `user` in `role` on the process-wide registry, with the
// variable "Константы" set to the record 1 of "СистемныеКонстанты" when it can be read, and
// "Настройки" set to the system settings (engine/settings.h).
std::unique_ptr<Context> NewContext(std::optional<ObjectMetadata> subject, std::string user, std::string role);

// The login a run acts as ("system" when none is given) and that user's role ("admin"
// when the login is not configured).
struct Actor {
  std::string user;
  std::string role;
};
Actor ResolveActor(const std::vector<std::string>& user);

}  // namespace vorn
