#pragma once
// "/backups": the administrators' page of database backups: the list of copies in
// data/backups with their kind, time and size, a button that makes a copy now (POST), and
// each copy's download at "/backups/<file name>".
#include "web/router.h"

namespace vorn::web {

void handleBackups(const WebRequest& request, httplib::Response& response);

}  // namespace vorn::web
