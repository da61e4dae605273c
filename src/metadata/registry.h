#pragma once
// The one registry of the process: configured objects, roles, users and the menu, plus the
// tables through which the subsystems find each other (statement handlers, built-in
// functions, the configuration parser, the storage service).
//
// Thread safety: every operation takes its lock for its whole duration (mu for objects,
// roles and users; muMenu for the menu; muLogic for handlers, functions, parser and
// storage); no operation holds two locks at once. Objects and roles are handed out as
// shared read-only records (the registry is filled at start-up and read per request, so
// a look-up copies nothing); the other returned records are copies.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

class Context;  // the execution context of configured logic (engine)

// A statement handler: carries out one statement in a context.
using Handler = std::function<Status(Context&, const LogicAction&)>;
// A built-in function of configured logic.
using FunctionFunc = std::function<Result<Value>(Context&, const std::vector<Value>&)>;

class DslParser {
 public:
  virtual ~DslParser() = default;
  virtual Status Parse(const std::string& text) = 0;
  // The syntax errors of the last Parse.
  virtual std::vector<std::string> Errors() const = 0;
  // The warnings of the last Parse: text read as specified whose meaning is probably not
  // what its author intended ("строка %d: ...").
  virtual std::vector<std::string> Warnings() const { return {}; }
};

class PersistenceService {
 public:
  virtual ~PersistenceService() = default;
  virtual Status Connect(const std::string& path) = 0;
  virtual Status SyncSchema(const std::vector<ObjectMetadata>& objects) = 0;
};

class Registry {
 public:
  Status Register(const ObjectMetadata& object);
  std::pair<ObjectMetadata, bool> Get(const std::string& name) const;
  // The registered object, or null.
  std::shared_ptr<const ObjectMetadata> Find(const std::string& name) const;
  std::vector<ObjectMetadata> GetAll() const;
  std::vector<ObjectMetadata> GetAllByType(const std::string& type) const;
  // The registered objects of `type`, shared rather than copied (for a look over them on a
  // hot path).
  std::vector<std::shared_ptr<const ObjectMetadata>> FindAllByType(const std::string& type) const;
  void Clear();

  void AddRole(const RoleMetadata& role);
  void AddUser(const UserMetadata& user);
  std::pair<UserMetadata, bool> GetUser(const std::string& login) const;
  // The declared role, or null.
  std::shared_ptr<const RoleMetadata> GetRole(const std::string& name) const;
  std::map<std::string, RoleMetadata> Roles() const;
  std::map<std::string, UserMetadata> Users() const;

  void SetMenu(std::vector<MenuSection> sections);
  std::vector<MenuSection> GetMenu() const;

  // Grows with every change of the objects, roles, users or menu: what is derived from
  // them may be kept while it stays the same.
  uint64_t Version() const { return version_.load(std::memory_order_acquire); }

  void RegisterOperator(const std::string& action_type, Handler handler);
  std::pair<Handler, bool> GetOperator(const std::string& action_type) const;
  void RegisterFunction(const std::string& name, FunctionFunc function);
  std::pair<FunctionFunc, bool> GetFunction(const std::string& name) const;
  void RegisterParser(std::shared_ptr<DslParser> parser);
  std::shared_ptr<DslParser> GetParser() const;
  void RegisterStorage(std::shared_ptr<PersistenceService> storage);
  std::shared_ptr<PersistenceService> GetStorage() const;

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const ObjectMetadata>> objects_;
  std::map<std::string, std::shared_ptr<const RoleMetadata>> roles_;
  std::map<std::string, UserMetadata> users_;

  mutable std::shared_mutex muMenu_;
  std::vector<MenuSection> menu_;

  // Counted after each change is made, so a reader that saw a version saw that change.
  void Changed() { version_.fetch_add(1, std::memory_order_release); }
  std::atomic<uint64_t> version_{0};

  mutable std::shared_mutex muLogic_;
  std::unordered_map<std::string, Handler> operators_;
  std::unordered_map<std::string, FunctionFunc> functions_;
  std::shared_ptr<DslParser> parser_;
  std::shared_ptr<PersistenceService> storage_;
};

// The process-wide registry; exists (empty) before start-up begins.
Registry& GlobalRegistry();

}  // namespace vorn
