#pragma once
// Every decision whether a user may read or write records of an object is made here, and
// every page, export, print form, report, look-up, delete, import, upload and the form's
// save go through it. It joins the rights of the user's role (HasAccess) with the row
// condition of the role (RowCondition), reads ids from outside once as whole numbers
// (ReadRecordID), and refuses when either cannot be determined.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/value.h"

namespace vorn::web {

// Refusal texts.
inline constexpr const char* kHiddenRecord = "Доступ запрещен: запись недоступна (RLS Запрет)";
inline constexpr const char* kNoReadRight = "Доступ запрещен: нет прав на чтение";

// The login configured endpoints under "/api/" act as.
inline constexpr const char* kEndpointLogin = "api";

class RecordAccess {
 public:
  RecordAccess(std::string login, std::string object);

  // The access of configured endpoints, which run without a signed-in user: when the
  // configuration declares the user "api", its role's rights and row conditions decide
  // what every endpoint reads and writes; otherwise an endpoint is the administrator's own
  // declaration, guarded by its password, and holds every right without a row condition.
  static RecordAccess ForEndpoint(std::string object);

  const std::string& Object() const { return object_; }
  const std::string& Login() const { return login_; }

  // Whether the user holds `right` on the object.
  bool Holds(const std::string& right) const;

  // The user's row condition over the object's table, to be put in parentheses in a WHERE
  // clause: empty for none, an error when it cannot be determined (then refuse).
  const Result<std::string>& Condition() const;
  bool Restricted() const { return !Condition() || !Condition()->empty(); }

  // Whether the user may see the stored row `id` (read right not asked): it passes the
  // row condition, or it does not exist at all. Asked before a record is changed, and
  // again after the write inside its transaction, so that a write never moves a row out
  // of the user's sight ("with check": the write is then refused and rolled back).
  Status Visible(int64_t id) const;
  // Reading one record: the read right and a row that exists and passes the condition.
  Status Readable(int64_t id) const;
  // Of the ids, those whose rows pass the condition (all of them without one).
  Result<std::set<int64_t>> VisibleAmong(const std::vector<int64_t>& ids) const;

 private:
  // Whether row `id` exists, and whether it passes the condition.
  Result<std::pair<bool, bool>> rowState(int64_t id) const;

  std::string login_;
  std::string object_;
  bool unrestricted_ = false;
  // The rights and the condition as first asked: they stay as configured for the life of
  // an access, which serves one request or one import.
  mutable std::map<std::string, bool> held_;
  mutable std::optional<Result<std::string>> condition_;
};

// A reference typed or sent from outside to a record of `target`, resolved among the
// records the user may read: a whole number names a record by id, any other text a
// record by its name ("Наименование", else "Номер"). Nothing when no readable record
// matches; an error when the value names a record the user may not read.
Result<std::optional<int64_t>> ResolveReadableReference(const std::string& login, const std::string& target,
                                                        const std::string& text);

}  // namespace vorn::web
