/*
 * Serves "/delete/<object>/<id>". The path after the prefix is split into pieces, and the request
 * is refused when the id is missing, unreadable or zero, or when the user lacks the delete right
 * or cannot see the row. Objects found in the registry are deleted through DeleteDocument, which
 * asks the row condition again; other objects are deleted by id in storage. A false result shows
 * an alert. Any other outcome, errors included, logs the error if there is one and redirects to
 * the object's list.
 */
#include "web/pages/delete_page.h"

#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/log_value.h"
#include "core/record_id.h"
#include "engine/document_unit.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "web/record_access.h"

namespace vorn::web {
namespace {

constexpr std::string_view kPrefix = "/delete/";

// Leading and trailing slashes are dropped and the rest is split at every slash, so "a//b/" gives
// "a", "", "b" and an empty rest gives no pieces.
std::vector<std::string> pathPieces(std::string_view rest) {
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::vector<std::string> pieces;
  if (rest.empty()) return pieces;
  size_t start = 0;
  while (true) {
    size_t slash = rest.find('/', start);
    pieces.emplace_back(rest.substr(start, slash == std::string_view::npos ? rest.npos : slash - start));
    if (slash == std::string_view::npos) return pieces;
    start = slash + 1;
  }
}

// A page that shows `message` in an alert and goes back to where the user came from.
void alertPage(httplib::Response& response, const std::string& message) {
  response.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>alert(\"" +
                           message + "\"); window.history.back();</script></body></html>",
                       "text/html; charset=utf-8");
}

}  // namespace

void handleSafeDelete(const WebRequest& request, httplib::Response& response) {
  const std::string& path = request.http.path;
  // std::min keeps substr in range when the path is shorter than the prefix.
  std::vector<std::string> pieces =
      pathPieces(std::string_view(path).substr(std::min(path.size(), kPrefix.size())));
  // Without both an object and an id the user goes to the start page; pieces after the second are
  // ignored.
  if (pieces.size() < 2) {
    response.set_redirect("/", 302);
    return;
  }
  const std::string& object = pieces[0];
  auto read_id = ReadRecordID(pieces[1]);
  if (!read_id || *read_id == 0) return alertPage(response, "Ошибка: некорректный идентификатор записи");
  const int64_t id = *read_id;
  RecordAccess access(request.user_login, object);
  if (!access.Holds("УДАЛЕНИЕ") || !access.Visible(id)) {
    alertPage(response, "Доступ запрещен: нет прав на удаление!");
    return;
  }
  auto meta = GlobalRegistry().Find(object);
  // Starts as success, so a storage delete that reports no error reaches the redirect.
  Result<bool> deleted = true;
  if (meta) {
    // The row condition is asked again inside the delete's transaction.
    deleted = DeleteDocument(*meta, Value(id), [&]() { return access.Visible(id); });
  } else if (auto done = storage::DeleteByID(object, Value(id)); !done) {
    deleted = std::unexpected(done.error());
  }
  // A successful false means the delete was refused; only errors are logged below.
  if (deleted && !*deleted) {
    alertPage(response, "Ошибка: Нельзя удалить проведенный документ! Сначала отмените проведение.");
    return;
  }
  if (!deleted)
    LogPlain("Сервер", "Ошибка удаления " + LogValue(object) + "/" + std::to_string(id) + ": " + deleted.error().message);
  response.set_redirect("/list/" + httplib::detail::encode_query_param(object), 302);
}

}  // namespace vorn::web
