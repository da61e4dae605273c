#pragma once
// "/api/autocomplete": up to 50 records of an object matching a search text, as JSON, for
// the reference pickers of forms and report parameters. The user needs "ЧТЕНИЕ" on the
// object, and a user with a row-level condition only finds the records it lets through.
#include <string>

#include "core/value.h"
#include "web/router.h"

namespace vorn::web {

void handleAutocomplete(const WebRequest& request, httplib::Response& response);

// The text a record is offered under: its "Наименование"; else "<object> № <Номер>" with
// " от <Дата>" when it has a date; else its id.
std::string AutocompleteName(const std::string& object, const Record& record);

}  // namespace vorn::web
