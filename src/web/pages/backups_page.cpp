/*
 * Serves the backups page to administrators only; anyone else gets the forbidden page. A path
 * under /backups/ with a name after it is a download, allowed for GET or HEAD only. Exactly
 * /backups shows the list, and a POST there first makes a manual backup and reports its name or
 * its error above the list. Both the list and the download read storage::ListBackups, so only a
 * listed file can be downloaded.
 */
#include "web/pages/backups_page.h"

#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <httplib.h>

#include "core/log.h"
#include "core/utf8_path.h"
#include "storage/maintenance.h"
#include "storage/storage.h"
#include "ui/html_escape.h"
#include "web/access.h"
#include "web/pages.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

constexpr std::string_view kPrefix = "/backups/";

std::string KindText(const std::string& kind) {
  if (kind == storage::kBackupDaily) return "ежедневная";
  if (kind == storage::kBackupBeforeSchemaChange) return "перед изменением схемы";
  // Any other kind, the manual one included, shows as on request.
  return "по запросу";
}

std::string SizeText(int64_t bytes) {
  // From 1 MiB up the size is in megabytes with one decimal, below that in kilobytes: 1572864
  // bytes shows 1.5 МБ, and 512 bytes shows 0.5 КБ.
  if (bytes >= 1024 * 1024) return fmt::format("{:.1f} МБ", bytes / (1024.0 * 1024.0));
  return fmt::format("{:.1f} КБ", bytes / 1024.0);
}

// "2026-12-15-094500" as «15.12.2026 09:45:00».
std::string StampText(const std::string& stamp) {
  // A shorter stamp is shown as it is. A longer one is cut at fixed positions: year 0–3, month
  // 5–6, day 8–9, then hours, minutes and seconds at 11, 13 and 15.
  if (stamp.size() < 17) return stamp;
  return fmt::format("{}.{}.{} {}:{}:{}", stamp.substr(8, 2), stamp.substr(5, 2), stamp.substr(0, 4),
                     stamp.substr(11, 2), stamp.substr(13, 2), stamp.substr(15, 2));
}

void showList(const WebRequest& request, httplib::Response& response, const std::string& notice, bool failed) {
  std::string html;
  if (!notice.empty())
    html += fmt::format("<div class=\"alert {}\" role=\"alert\">{}</div>", failed ? "alert-danger" : "alert-success",
                        EscapeHTML(notice));
  html +=
      "<form method=\"post\" action=\"/backups\" class=\"mb-3\"><button type=\"submit\" class=\"btn btn-emerald\">"
      "<i class=\"bi bi-database-down me-2\"></i>Создать резервную копию</button></form>";
  auto files = storage::ListBackups();
  if (!files) {
    html += "<div class=\"alert alert-danger\">" + EscapeHTML(files.error().message) + "</div>";
  } else if (files->empty()) {
    html += "<p class=\"text-muted\">Резервных копий пока нет.</p>";
  } else {
    html +=
        "<table class=\"table table-sm align-middle\" id=\"backups\"><thead><tr><th>Создана</th><th>Вид</th>"
        "<th class=\"text-end\">Размер</th><th></th></tr></thead><tbody>";
    for (const auto& file : *files)
      html += fmt::format(
          "<tr><td>{}</td><td>{}</td><td class=\"text-end\">{}</td>"
          "<td class=\"text-end\"><a href=\"/backups/{}\" download><i class=\"bi bi-download me-1\"></i>Скачать</a></td>"
          "</tr>",
          StampText(file.stamp), KindText(file.kind), SizeText(file.bytes), EscapeHTML(file.name));
    html += "</tbody></table>";
  }
  html += "<p class=\"text-muted small\">Копии хранятся в папке data/backups. Как восстановить базу данных из копии, "
          "описано в README.md.</p>";
  renderRawPage(request, response, "Резервные копии", "Резервные копии базы данных", std::move(html));
}

// The backup named at the end of the path, streamed as a download; only a name the backup
// list shows is served.
void download(httplib::Response& response, const std::string& name) {
  auto files = storage::ListBackups();
  // The requested name must equal a listed name exactly before it is joined to the backup folder.
  bool listed = files && std::ranges::any_of(*files, [&](const storage::BackupFile& f) { return f.name == name; });
  if (!listed) return WriteText(response, 404, "Резервная копия не найдена");
  auto path = storage::BackupFolder() / PathFromUtf8(name);
  // The stream is shared with the provider lambda, so it stays open while httplib keeps asking for
  // chunks after this function returns.
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (!*file || error) return WriteText(response, 404, "Резервная копия не найдена");
  response.status = 200;
  response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  response.set_content_provider(size, "application/vnd.sqlite3",
                                [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                  char buffer[64 * 1024];
                                  // Each call seeks to the offset it is given and reads at most 64
                                  // KiB, so one call may send less than length; reading nothing
                                  // returns false and ends the transfer.
                                  file->seekg(static_cast<std::streamoff>(offset));
                                  file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
                                  if (file->gcount() <= 0) return false;
                                  return sink.write(buffer, static_cast<size_t>(file->gcount()));
                                });
}

}  // namespace

void handleBackups(const WebRequest& request, httplib::Response& response) {
  if (!IsAdministrator(request.user_login)) return renderForbidden(request, response, "Резервные копии");
  const auto& http = request.http;
  // A path of exactly /backups/ with nothing after it falls through and, not being /backups, gets
  // NotFound.
  if (http.path.starts_with(kPrefix) && http.path.size() > kPrefix.size()) {
    if (http.method != "GET" && http.method != "HEAD") return WriteText(response, 405, "Метод не поддерживается");
    return download(response, http.path.substr(kPrefix.size()));
  }
  if (http.path != "/backups") return NotFound(response);
  if (http.method == "POST") {
    // A failed backup is logged with the user's login and shown as an error notice above the list.
    auto made = storage::CreateBackup(storage::kBackupManual);
    if (!made) {
      LogPlain("Сервер", "Резервная копия по запросу " + request.user_login + ": " + made.error().message);
      return showList(request, response, made.error().message, true);
    }
    return showList(request, response, "Резервная копия создана: " + made->name, false);
  }
  showList(request, response, "", false);
}

}  // namespace vorn::web
