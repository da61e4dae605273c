/*
 * Implements the process registry. Each operation holds one shared_mutex for its whole body, in
 * shared mode for readers and exclusive mode for writers. Changes to objects, roles, users or the
 * menu bump the version counter while their lock is still held. Objects and roles are stored as
 * shared pointers to const records, so Find, FindAllByType and GetRole hand out the stored record,
 * while Get, GetAll and Roles copy it. Operators, functions, the parser and storage replace
 * earlier entries without changing the version.
 */
#include "metadata/registry.h"

#include <mutex>

#include <fmt/format.h>

namespace vorn {

Registry& GlobalRegistry() {
  // A function-local static is built on the first call, and its initialisation is thread-safe.
  static Registry registry;
  return registry;
}

Status Registry::Register(const ObjectMetadata& object) {
  std::unique_lock lock(mu_);
  // A duplicate name is refused and the stored object is kept, whereas roles and users overwrite.
  if (objects_.contains(object.Name))
    return Fail(fmt::format("объект с именем {} уже зарегистрирован", object.Name));
  // The object is copied once into an immutable shared record.
  objects_.emplace(object.Name, std::make_shared<const ObjectMetadata>(object));
  Changed();
  return Ok();
}

std::pair<ObjectMetadata, bool> Registry::Get(const std::string& name) const {
  // Find takes and releases the lock, so the copy below is made outside it.
  auto object = Find(name);
  if (!object) return {ObjectMetadata{}, false};
  return {*object, true};
}

std::shared_ptr<const ObjectMetadata> Registry::Find(const std::string& name) const {
  std::shared_lock lock(mu_);
  auto it = objects_.find(name);
  if (it == objects_.end()) return nullptr;
  return it->second;
}

std::vector<ObjectMetadata> Registry::GetAll() const {
  std::shared_lock lock(mu_);
  std::vector<ObjectMetadata> out;
  out.reserve(objects_.size());
  // Order follows the unordered_map and is unspecified.
  for (const auto& [name, object] : objects_) out.push_back(*object);
  return out;
}

std::vector<ObjectMetadata> Registry::GetAllByType(const std::string& type) const {
  std::shared_lock lock(mu_);
  std::vector<ObjectMetadata> out;
  for (const auto& [name, object] : objects_)
    if (object->Type == type) out.push_back(*object);
  return out;
}

std::vector<std::shared_ptr<const ObjectMetadata>> Registry::FindAllByType(const std::string& type) const {
  std::shared_lock lock(mu_);
  std::vector<std::shared_ptr<const ObjectMetadata>> out;
  for (const auto& [name, object] : objects_)
    if (object->Type == type) out.push_back(object);
  return out;
}

void Registry::Clear() {
  {
    // The object lock is released before the menu lock is taken, so the two are never held
    // together. Roles and users are not cleared.
    std::unique_lock lock(mu_);
    objects_.clear();
  }
  std::unique_lock lock(muMenu_);
  menu_.clear();
  // The version is bumped once for both clears.
  Changed();
}

void Registry::AddRole(const RoleMetadata& role) {
  std::unique_lock lock(mu_);
  // A role with the same name replaces the earlier one; records already handed out by GetRole stay
  // valid because they are shared.
  roles_[role.Name] = std::make_shared<const RoleMetadata>(role);
  Changed();
}

void Registry::AddUser(const UserMetadata& user) {
  std::unique_lock lock(mu_);
  // Keyed by login, so a later user with the same login overwrites the earlier one.
  users_[user.Login] = user;
  Changed();
}

std::pair<UserMetadata, bool> Registry::GetUser(const std::string& login) const {
  std::shared_lock lock(mu_);
  auto it = users_.find(login);
  if (it == users_.end()) return {UserMetadata{}, false};
  return {it->second, true};
}

std::shared_ptr<const RoleMetadata> Registry::GetRole(const std::string& name) const {
  std::shared_lock lock(mu_);
  auto it = roles_.find(name);
  if (it == roles_.end()) return nullptr;
  return it->second;
}

std::map<std::string, RoleMetadata> Registry::Roles() const {
  std::shared_lock lock(mu_);
  std::map<std::string, RoleMetadata> out;
  for (const auto& [name, role] : roles_) out.emplace(name, *role);
  return out;
}

std::map<std::string, UserMetadata> Registry::Users() const {
  std::shared_lock lock(mu_);
  return users_;
}

void Registry::SetMenu(std::vector<MenuSection> sections) {
  std::unique_lock lock(muMenu_);
  menu_ = std::move(sections);
  Changed();
}

std::vector<MenuSection> Registry::GetMenu() const {
  std::shared_lock lock(muMenu_);
  return menu_;
}

void Registry::RegisterOperator(const std::string& action_type, Handler handler) {
  std::unique_lock lock(muLogic_);
  // Replaces any earlier handler for the same type and leaves the version unchanged.
  operators_[action_type] = std::move(handler);
}

std::pair<Handler, bool> Registry::GetOperator(const std::string& action_type) const {
  std::shared_lock lock(muLogic_);
  auto it = operators_.find(action_type);
  // A missing handler gives an empty std::function with false; calling it would throw
  // std::bad_function_call.
  if (it == operators_.end()) return {Handler{}, false};
  return {it->second, true};
}

void Registry::RegisterFunction(const std::string& name, FunctionFunc function) {
  std::unique_lock lock(muLogic_);
  functions_[name] = std::move(function);
}

std::pair<FunctionFunc, bool> Registry::GetFunction(const std::string& name) const {
  std::shared_lock lock(muLogic_);
  auto it = functions_.find(name);
  if (it == functions_.end()) return {FunctionFunc{}, false};
  return {it->second, true};
}

void Registry::RegisterParser(std::shared_ptr<DslParser> parser) {
  std::unique_lock lock(muLogic_);
  // Callers that already hold the parser through GetParser keep it alive after it is replaced.
  parser_ = std::move(parser);
}

std::shared_ptr<DslParser> Registry::GetParser() const {
  std::shared_lock lock(muLogic_);
  return parser_;
}

void Registry::RegisterStorage(std::shared_ptr<PersistenceService> storage) {
  std::unique_lock lock(muLogic_);
  storage_ = std::move(storage);
}

std::shared_ptr<PersistenceService> Registry::GetStorage() const {
  std::shared_lock lock(muLogic_);
  return storage_;
}

}  // namespace vorn
