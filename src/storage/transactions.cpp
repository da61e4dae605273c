#include "storage/database.h"
#include "storage/storage.h"

namespace vorn::storage {

Status WithTransaction(const std::function<Status()>& body) {
  WriteScope tx;
  if (auto begun = tx.Begin(); !begun) return begun;
  // An exception unwinds through the scope, which rolls back.
  if (auto done = body(); !done) return done;
  return tx.Commit();
}

}  // namespace vorn::storage
