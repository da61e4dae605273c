#pragma once
// The list and form pages of configured objects, and what both of them share.
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/numbers.h"
#include "metadata/metadata.h"
#include "ui/form_builder.h"
#include "web/router.h"

namespace vorn::web {

// "/list/<object>": one page of the object's records (flat or as a tree), searched and
// restricted by the user's row-level condition.
void handleList(const WebRequest& request, httplib::Response& response);
// "/form/<object>[/<id>]": the record's form (GET) and its save, post and unpost (POST).
void handleForm(const WebRequest& request, httplib::Response& response);
// The POST of "/form/": save, post or unpost; answers JSON.
void handleFormPost(const WebRequest& request, httplib::Response& response, const ObjectMetadata& object,
                    const std::string& address_id);

// The part of `path` after `prefix` with surrounding "/" removed (the server has already
// decoded percent-escapes).
std::string PathRest(const std::string& path, const std::string& prefix);

// The storage look-ups the descriptor builder needs: next number and display names.
FormBuilderServices StorageServices();

// Whether the object declares a print template.
bool HasPrintTemplate(const ObjectMetadata& object);

// The documents named as creatable from `object`, in declared order, that `login` may create.
std::vector<std::string> CreatableTargets(const std::string& login, const ObjectMetadata& object);

// A table part held as JSON text (as some stored records carry it) read as its list.
Value TableRows(const Value& value);

// Puts the display names of the referenced records into the reference cells of the
// record's table parts (read as lists of rows first).
void ShowTableReferences(Record& record, const ObjectMetadata& object);

// Whether a stored "_posted" value means posted.
bool IsPosted(const Value& posted);

// The Russian refusal naming every required header field and every required table-part
// cell (with its part and row number from 1) that `record` leaves empty; nothing when all
// are filled. Flags are never missing. A header field absent from an update (`existing`)
// is not checked.
std::optional<std::string> MissingRequired(const ObjectMetadata& object, const Record& record, bool existing);

// Texts as a template list.
Value TextList(const std::vector<std::string>& texts);

// A page number from the query: anything that is not an integer, or is below 1, is 1.
int64_t PageNumber(const std::string& text);

// The "cnt" column of a count query's first row, read through its trimmed text form as a
// real number and truncated; 0 when the query failed or gave nothing readable.
int64_t CountFrom(const Result<std::vector<Record>>& counted);

// Whether `key`, lower-cased, contains one of `fragments`.
bool KeyHasFragment(const std::string& key, const std::vector<std::string>& fragments);

}  // namespace vorn::web
