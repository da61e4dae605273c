/*
 * Implements the context declared in the header. Variables and errors sit behind one shared mutex:
 * readers take it shared and writers take it exclusive, so several threads may read at once.
 * NewContext seeds a fresh context with constants and settings, and ResolveActor picks the login
 * and role a run acts as.
 */
#include "engine/context.h"

#include "engine/settings.h"

#include <mutex>

#include <fmt/format.h>

#include "core/log.h"
#include "core/log_value.h"
#include "storage/storage.h"

namespace vorn {

Context::Context(std::optional<ObjectMetadata> subject, std::string user, std::string role,
                 vorn::Registry& registry)
    : Subject(std::move(subject)), User(std::move(user)), Role(std::move(role)), Registry(registry) {}

void Context::SetVar(const std::string& name, Value value) {
  std::unique_lock lock(mu_);
  variables_[name] = std::move(value);
}

std::optional<Value> Context::GetVar(const std::string& name) const {
  std::shared_lock lock(mu_);
  auto it = variables_.find(name);
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

bool Context::HasVar(const std::string& name) const {
  std::shared_lock lock(mu_);
  return variables_.contains(name);
}

Record Context::Variables() const {
  std::shared_lock lock(mu_);
  return Record(variables_.begin(), variables_.end());
}

void Context::AddError(std::string message) {
  std::unique_lock lock(mu_);
  errors_.push_back(std::move(message));
}

std::vector<std::string> Context::Errors() const {
  std::shared_lock lock(mu_);
  return errors_;
}

// The lines of configured logic carry values from outside (request bodies, submitted
// records, answers of other servers): escaped whole, so none can forge or recolour a line.
void Context::Log(std::string_view message) const { LogStamped("SYS", LogValue(message)); }

// A flag variable set to null is still found. Because null is not a boolean, it throws here rather
// than reading as false; only an unset variable gives false.
bool Context::Flag(const char* name) const {
  auto value = GetVar(name);
  if (!value) return false;
  if (!value->IsBool())
    throw LogicFailure(fmt::format("переменная '{}' должна быть логической, а содержит '{}'", name, ToText(*value)));
  return value->AsBool();
}

std::unique_ptr<Context> NewContext(std::optional<ObjectMetadata> subject, std::string user, std::string role) {
  auto context = std::make_unique<Context>(std::move(subject), std::move(user), std::move(role), GlobalRegistry());
  // Constants are set only when record 1 of СистемныеКонстанты can be read. Otherwise the variable
  // stays unset and HasVar reports it absent.
  if (auto constants = storage::GetByID("СистемныеКонстанты", Value("1")))
    context->SetVar(var::kConstants, Value(std::move(*constants)));
  context->SetVar(kSettingsVariable, Value(SettingsValues(GlobalRegistry())));
  return context;
}

Actor ResolveActor(const std::vector<std::string>& user) {
  Actor actor{"system", "admin"};
  // An empty first entry counts as no login, so {""} acts as "system". The role is looked up for
  // whichever login results, so a configured "system" user gets its own role instead of "admin".
  if (!user.empty() && !user.front().empty()) actor.user = user.front();
  if (auto [configured, found] = GlobalRegistry().GetUser(actor.user); found) actor.role = configured.Role;
  return actor;
}

}  // namespace vorn
