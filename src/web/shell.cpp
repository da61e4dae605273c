/*
 * Builds the frame every page is drawn in. renderWithLayout gathers the system name, uptime,
 * session count, display name and per-user menu into one record and renders the layout template
 * set around the page's data; renderRawPage and renderForbidden wrap one block of markup into a
 * descriptor and pass it through renderWithLayout. The menu path is filterMenuByAccess, then
 * MenuValue; UserMenu caches the result per login and registry version under a reader-writer lock.
 */
#include "web/shell.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "core/uptime.h"
#include "metadata/registry.h"
#include "templating/page_templates.h"
#include "ui/descriptor_value.h"
#include "ui/html_escape.h"
#include "web/access.h"
#include "web/sessions.h"

namespace vorn::web {

std::string SystemName(const std::string& fallback) {
  std::string name = fallback;
  // Every setting object and field is scanned without stopping, so the last matching field with a
  // default wins; a matching field with no default keeps the earlier name.
  for (const auto& object : GlobalRegistry().FindAllByType(object_type::kSetting))
    for (const auto& field : object->Fields)
      if (field.Name == "НазваниеСистемы" && field.Default) name = ToText(*field.Default);
  return name;
}

std::string FormatUptime(int64_t seconds) {
  // Hours are not reduced modulo 24: 90061 seconds gives 25:01:01.
  return fmt::format("{:02d}:{:02d}:{:02d}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

namespace {

// The object a menu item opens: the last segment of its address.
std::string OpenedObject(const MenuItem& item) {
  // Trailing slashes go first, so "/list/Товары/" and "/list/Товары" both give "Товары"; an
  // address with no slash is returned whole.
  std::string url = item.URL;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url.substr(url.rfind('/') == std::string::npos ? 0 : url.rfind('/') + 1);
}

}  // namespace

std::string MenuLabel(const std::string& object) {
  for (const auto& section : GlobalRegistry().GetMenu())
    for (const auto& item : section.Items)
      if (OpenedObject(item) == object && !item.Label.empty()) return item.Label;
  return object;
}

std::vector<MenuSection> filterMenuByAccess(const std::string& login, const std::vector<MenuSection>& sections) {
  std::vector<MenuSection> kept;
  for (const auto& section : sections) {
    MenuSection out{section.Title, {}};
    for (const auto& item : section.Items) {
      std::string object = OpenedObject(item);
      // An item whose last segment is not a registered object is kept with no rights check.
      if (!GlobalRegistry().Find(object) || HasAccess(login, object, "ЧТЕНИЕ")) out.Items.push_back(item);
    }
    if (!out.Items.empty()) kept.push_back(std::move(out));
  }
  return kept;
}

Value MenuValue(const std::vector<MenuSection>& sections) {
  ValueList list;
  list.of_records = true;
  for (const auto& section : sections) {
    ValueList items;
    items.of_records = true;
    for (const auto& item : section.Items) items.emplace_back(Record{{"Label", item.Label}, {"URL", item.URL}});
    list.emplace_back(Record{{"Title", section.Title}, {"Items", Value(std::move(items))}});
  }
  return Value(std::move(list));
}

Value UserMenu(const std::string& login) {
  // The menus made for the version `made_for`; an older version's are dropped whole.
  static std::shared_mutex mu;
  static uint64_t made_for = 0;
  static std::unordered_map<std::string, Value> menus;
  // Read before the menu is made: a change during the making leaves it under the older
  // version, which the next call no longer takes.
  uint64_t version = GlobalRegistry().Version();
  {
    std::shared_lock lock(mu);
    // A cached menu is returned only when it was made for the version read above.
    if (made_for == version)
      if (auto it = menus.find(login); it != menus.end()) return it->second;
  }
  // Built outside the lock, so two calls for one login may both build it; the later insert
  // replaces the earlier.
  Value menu = MenuValue(filterMenuByAccess(login, GlobalRegistry().GetMenu()));
  std::unique_lock lock(mu);
  // A newer version drops every cached menu. A call holding an older version, overtaken by a newer
  // one, clears nothing, and the check below keeps its menu out of the cache.
  if (version > made_for) {
    menus.clear();
    made_for = version;
  }
  if (version == made_for) menus.insert_or_assign(login, menu);
  return menu;
}

void renderWithLayout(const WebRequest& request, httplib::Response& response, const std::string& title,
                      const std::string& content_file, const Value& data) {
  std::string system_name = SystemName("VORN");
  int64_t uptime = Uptime().count();
  const std::string& login = request.user_login;
  auto [user, found] = GlobalRegistry().GetUser(login);
  // The full name if the user is known and has one, else the login, else "Гость" for an empty
  // login.
  std::string current_user = found && !user.FullName.empty() ? user.FullName : !login.empty() ? login : "Гость";

  auto set = GetLayoutTemplate("layout.html", "sidebar.html", content_file);
  // A template failure answers 500 with plain text and draws no layout.
  if (!set) {
    WriteText(response, 500, "Ошибка шаблонов: " + set.error().message);
    return;
  }
  Record layout{{"Title", title + " - " + system_name},
                {"SystemName", system_name},
                {"ActiveUsers", static_cast<int64_t>(Sessions().GetActiveSessionsCount())},
                {"UptimeSeconds", uptime},
                {"UptimeFormatted", FormatUptime(uptime)},
                {"CurrentUser", current_user},
                {"CurrentUserRole", found ? user.Role : std::string()},
                {"Data", data},
                {"Menu", UserMenu(login)},
                {"CanSeeSettings", HasAccess(login, "СистемныеКонстанты", "ЧТЕНИЕ")},
                {"CanSeeBackups", IsAdministrator(login)}};
  std::string html;
  // A failure while executing ends the page where it stands.
  (void)RenderInto(html, *set, set->Name(), Value(std::move(layout)));
  // -1 means the caller set no status, so a status chosen before the call, such as
  // renderForbidden's 403, is kept.
  if (response.status == -1) response.status = 200;
  // The library's set_content copies the text it is given: the page is moved in instead.
  response.set_content("", 0, "text/html; charset=utf-8");
  response.body = std::move(html);
}

void renderForbidden(const WebRequest& request, httplib::Response& response, const std::string& object) {
  response.status = 403;
  // Only the object name is escaped; the rest of the card is fixed markup.
  std::string card =
      "<div class=\"forbidden-card mx-auto text-center\" style=\"padding-top:10vh;padding-bottom:10vh;max-width:450px\">"
      "<div class=\"forbidden-icon\"><i class=\"bi bi-shield-lock-fill text-danger\"></i></div>"
      "<h3 class=\"forbidden-title\">Доступ закрыт</h3>"
      "<p class=\"text-muted\">У вас нет прав на просмотр объекта<br><b>" +
      EscapeHTML(object) +
      "</b>.<br><br>Обратитесь к администратору системы для получения доступа.</p>"
      "<a href=\"/desktop\" class=\"btn btn-emerald w-100\"><i class=\"bi bi-house-door-fill me-2\"></i>"
      "На главный дашборд</a></div>";
  renderRawPage(request, response, "Ошибка доступа", "Доступ запрещен", std::move(card));
}

void renderRawPage(const WebRequest& request, httplib::Response& response, const std::string& title,
                   const std::string& heading, std::string html) {
  UIDescriptor descriptor;
  descriptor.Title = heading;
  UIElement element;
  element.Type = "UI_RAW";
  element.IsRaw = true;
  element.RawHTML = std::move(html);
  descriptor.Elements.push_back(std::move(element));
  // The descriptor is the page's data; `heading` titles the card, while `title` becomes the
  // browser title followed by the system name.
  renderWithLayout(request, response, title, "form.html", Value(DescriptorRecord(std::move(descriptor))));
}

}  // namespace vorn::web
