#pragma once
// The page handlers of the route table. Each finds the signed-in user's login in the
// request (empty when the gate let the request pass without a session).
#include <string>

#include "web/router.h"

namespace vorn::web {

// "/": the start page for exactly "/", "404 page not found" for every other path.
void handleStartup(const WebRequest& request, httplib::Response& response);
// "/login": the login page (GET) and the sign-in (POST).
void handleLogin(const WebRequest& request, httplib::Response& response);
// "/exit": ends the session of the cookie and returns to "/login".
void handleExit(const WebRequest& request, httplib::Response& response);
// "/desktop" and "/list/desktop": the dashboard generated from the menu.
void handleDesktop(const WebRequest& request, httplib::Response& response);
// "/settings": the record of the settings object in its form.
void handleSettings(const WebRequest& request, httplib::Response& response);

}  // namespace vorn::web
