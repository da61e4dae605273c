// The start page at "/", the desktop generated from the menu, and the settings shortcut.
#include "web/pages.h"

#include "core/json.h"
#include "core/log.h"
#include "core/uptime.h"
#include "engine/engine.h"
#include "metadata/registry.h"
#include "templating/page_templates.h"
#include "ui/html_escape.h"
#include "web/access.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

// Draws the dashboard cards from the menu literal once the page has loaded.
constexpr const char* kDashboardScript = R"JS(
document.addEventListener('DOMContentLoaded', function () {
  var container = document.getElementById('dashboard-container');
  if (!menu || !menu.length) { console.log('Меню пустое или не загрузилось'); return; }
  try {
    var esc = function (s) {
      return String(s).replace(/[&<>"']/g, function (c) {
        return {'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'}[c];
      });
    };
    var html = '';
    menu.forEach(function (section) {
      var title = section.Title || '';
      if (!title || title === 'Рабочее место') return;
      var reports = title.indexOf('Отчет') !== -1 || title.indexOf('Аналит') !== -1;
      var creatable = !reports && (title.indexOf('СТО') !== -1 || title.indexOf('Склад') !== -1 ||
                                   title.indexOf('Предприятие') !== -1);
      var rows = '';
      (section.Items || []).forEach(function (item) {
        var url = item.URL || '#';
        var parts = url.split('/');
        var target = parts[parts.length - 1];
        var icon = reports ? 'bi-bar-chart-line' : 'bi-list-ul';
        var create = creatable ? '/form/' + target : '';
        rows += '<div class="dashboard-row">' +
          '<a class="dashboard-link" href="' + esc(url) + '"><i class="bi ' + icon + '"></i><span>' +
          esc(item.Label || '') + '</span><i class="bi bi-chevron-right dashboard-arrow"></i></a>';
        if (create && canCreate[target] === true) {
          rows += '<a class="dashboard-create" href="' + esc(create) + '" title="Создать новую запись">' +
            '<i class="bi bi-plus-lg"></i></a>';
        }
        rows += '</div>';
      });
      html += '<div class="col-md-4"><div class="dashboard-card h-100">' +
        '<div class="dashboard-card-header"><i class="bi bi-grid-3x3-gap-fill"></i><span>' + esc(title) +
        '</span></div><div class="dashboard-card-body d-flex flex-column gap-2">' + rows + '</div></div></div>';
    });
    container.innerHTML = html;
  } catch (err) {
    console.error('Ошибка при сборке HTML дашборда:', err);
    container.innerHTML = '<div class="col-12"><div class="alert alert-danger">' +
      'Ошибка генерации дашборда на клиенте. См. консоль браузера.</div></div>';
  }
});
)JS";

// `url` with every byte outside printable ASCII written as %XX.
std::string EscapeNonASCII(const std::string& url) {
  // Maps a 4-bit value to its uppercase hex digit.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : url) {
    // Bytes 0x00–0x20 (control characters and space) and 0x7f–0xff are escaped; everything else,
    // including '%' and '/', is copied as is. A space becomes "%20", and each byte of a two-byte
    // UTF-8 letter becomes its own %XX.
    if (c < 0x21 || c >= 0x7f) {
      out += '%';
      // The high nibble is written first, then the low one; 0xD0 gives "D0".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// For an administrator, the remarks of the last load of the configuration (errors, warnings,
// critical lines), so that a fault in main.vorn is seen without reading the console. Empty
// for everyone else, and when the load had nothing to say.
std::string loadRemarksHtml(const std::string& login) {
  const Engine* engine = ProcessEngine();
  // Before an engine exists there is no load report, so nothing is shown.
  if (engine == nullptr) return "";
  const auto [user, found] = GlobalRegistry().GetUser(login);
  // An unknown login, or any role other than administrator, gets an empty string.
  if (!found || user.Role != kAdministratorRole) return "";
  const LoadReport& report = engine->lastLoad;
  if (report.errors.empty() && report.warnings.empty() && report.critical.empty()) return "";

  std::string items;
  const auto list = [&items](const std::vector<std::string>& lines, const char* kind) {
    for (const auto& line : lines) items += "<li><strong>" + std::string(kind) + "</strong> " + EscapeHTML(line) + "</li>\n";
  };
  // Lines are listed as critical, then errors, then warnings. Each line is HTML-escaped, so text
  // from the configuration cannot add markup to the page.
  list(report.critical, "Критично:");
  list(report.errors, "Ошибка:");
  list(report.warnings, "Предупреждение:");
  // The block is red when there are errors or critical lines and yellow when there are only
  // warnings. The heading counts only errors and warnings, so critical lines appear in the list
  // but not in the counts.
  const bool failed = !report.errors.empty() || !report.critical.empty();
  return std::string("<div class=\"alert ") + (failed ? "alert-danger" : "alert-warning") +
         " mt-3\" id=\"config-load-remarks\" role=\"alert\">\n<div class=\"fw-bold mb-2\">Замечания последней загрузки "
         "конфигурации " +
         EscapeHTML(report.path) + ": ошибок " + std::to_string(report.errors.size()) + ", предупреждений " +
         std::to_string(report.warnings.size()) + "</div>\n<ul class=\"mb-0\">\n" + items + "</ul>\n</div>\n";
}

}  // namespace

void handleStartup(const WebRequest& request, httplib::Response& response) {
  // Only the exact path "/" is served; any other path that reaches this handler gets 404.
  if (request.http.path != "/") return NotFound(response);
  auto set = GetTemplate("startup.html");
  // If the template fails to load, the answer is 500 with the loader's message.
  if (!set) return WriteText(response, 500, "Ошибка загрузки шаблона: " + set.error().message);
  int64_t uptime = Uptime().count();
  Record data{{"Title", SystemName("VORN Platform")},
              {"UptimeSeconds", uptime},
              {"UptimeFormatted", FormatUptime(uptime)}};
  std::string html;
  (void)RenderInto(html, *set, set->Name(), Value(std::move(data)));
  response.status = 200;
  response.set_content(html, "text/html; charset=utf-8");
}

void handleDesktop(const WebRequest& request, httplib::Response& response) {
  const std::string& login = request.user_login;
  PrintLine("\n--- ДЕБАГ ДАШБОРДА (ГЕНЕРАЦИЯ ИЗ МЕНЮ) ---");
  // The menu is built for this login and inlined as the global `menu` that the script reads.
  std::string menu = ToJson(UserMenu(login));
  PrintLine("1. Структура меню успешно получена. Размер JSON: " + std::to_string(menu.size()) + " байт");

  Record can_create;
  // For every registered object, this records whether the login has the add right. The script
  // shows a "+" link only where canCreate[last URL segment] is true, so an item whose last segment
  // is not an object name never gets one.
  for (const auto& object : GlobalRegistry().GetAll()) can_create[object.Name] = HasAccess(login, object.Name, "ДОБАВЛЕНИЕ");
  // The remarks block comes first, followed by the empty container that the script fills on
  // DOMContentLoaded. `menu` and `canCreate` are declared before the script text because it reads
  // them as globals.
  std::string html = loadRemarksHtml(login) +
                     "<div class=\"row g-4 mt-1\" id=\"dashboard-container\"></div>\n<script>\nvar menu = " + menu +
                     ";\nvar canCreate = " + ToJson(can_create) + ";\n" + kDashboardScript + "</script>";

  PrintLine("2. HTML-структура дашборда сформирована и отправлена в UI");
  renderRawPage(request, response, "Главная", "Рабочий стол (Дашборд)", std::move(html));
}

void handleSettings(const WebRequest&, httplib::Response& response) {
  // The target path is percent-encoded byte by byte, so the Location header of this 302 answer
  // carries only ASCII.
  response.set_redirect(EscapeNonASCII("/form/СистемныеКонстанты/1"), 302);
}

}  // namespace vorn::web
