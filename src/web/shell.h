#pragma once
// The page shell that every signed-in page except the print form is drawn in: a sidebar
// with the system name, the user, the menu filtered by rights and a system-information
// box, and a main card with the page title.
#include <string>
#include <vector>

#include "core/value.h"
#include "metadata/metadata.h"
#include "web/router.h"

namespace vorn::web {

// The configured system name (the default of the last "НазваниеСистемы" field of a
// "SETTING" object), else `fallback`.
std::string SystemName(const std::string& fallback);

// Hours (not wrapped at 24), minutes and seconds as "%02d:%02d:%02d".
std::string FormatUptime(int64_t seconds);

// The sections and items of the menu that `login` may see: an item that names a
// registered object needs the right "ЧТЕНИЕ" on it; a section left empty is dropped.
std::vector<MenuSection> filterMenuByAccess(const std::string& login, const std::vector<MenuSection>& sections);

// The label of the first menu item that opens `object` («Приходные накладные»), else the
// object's own name.
std::string MenuLabel(const std::string& object);

// The menu as template data and as JSON: records with "Title" and "Items" ("Label", "URL").
Value MenuValue(const std::vector<MenuSection>& sections);

// MenuValue of the menu `login` may see, made once per user and configuration version:
// a change of the configuration (menu, objects, roles, users) shows at the next call.
Value UserMenu(const std::string& login);

// Renders "layout.html" with "sidebar.html" and `content_file` around `data`, status 200
// unless the caller set one.
void renderWithLayout(const WebRequest& request, httplib::Response& response, const std::string& title,
                      const std::string& content_file, const Value& data);

// A page made of one block of markup (the desktop, the access-denied card): a descriptor
// titled `heading` whose only element is `html`, drawn through "form.html".
void renderRawPage(const WebRequest& request, httplib::Response& response, const std::string& title,
                   const std::string& heading, std::string html);

// The access-denied card inside the shell, status 403.
void renderForbidden(const WebRequest& request, httplib::Response& response, const std::string& object);

}  // namespace vorn::web
