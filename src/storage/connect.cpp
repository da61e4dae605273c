// Opening the process-wide database handle.
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "core/log.h"
#include "storage/database.h"
#include "storage/maintenance.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

// Used only when the path has no '?': "data.db" becomes
// "data.db?_pragma=journal_mode(WAL)&_pragma=busy_timeout(5000)", while "data.db?" keeps no
// defaults at all.
constexpr const char* kDefaultOptions = "_pragma=journal_mode(WAL)&_pragma=busy_timeout(5000)";

// Settings that must precede SQLite's own start; applied once per process.
void ConfigureLibrary() {
  // SQLite accepts sqlite3_config only before sqlite3_initialize, so the setting and the start run
  // together, once, before any connection opens.
  static std::once_flag once;
  std::call_once(once, [] {
    // Without the memory statistics every allocation skips a global mutex; concurrent
    // searches are several times faster.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_initialize();
  });
}

bool SafeWord(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// In a "file:" URI these three characters would start an escape, the query or a fragment; for
// example "a#b" becomes "a%23b". Other characters are left as they are.
std::string PercentEncodePath(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '%' || c == '#' || c == '?') {
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

// The file and per-connection settings of a path "file[?options]". Options are
// "_pragma=name(value)", "_busy_timeout=N", "_journal_mode=X", "_synchronous=X",
// "_foreign_keys=X"; other keys are handed to SQLite as URI parameters.
Result<ConnectionOptions> ParseOptions(const std::string& path) {
  std::string full = path.find('?') == std::string::npos ? path + "?" + kDefaultOptions : path;
  size_t question = full.find('?');
  ConnectionOptions options;
  std::string file = full.substr(0, question);
  std::string uri_params;
  std::string_view rest = std::string_view(full).substr(question + 1);
  while (!rest.empty()) {
    size_t amp = rest.find('&');
    std::string_view item = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    // Empty items, such as those from "&&" or a trailing '&', are skipped.
    if (item.empty()) continue;
    size_t eq = item.find('=');
    std::string_view key = item.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
    // Short option forms of a single pragma.
    static const std::map<std::string_view, std::string_view> aliases = {
        {"_busy_timeout", "busy_timeout"}, {"_timeout", "busy_timeout"},  {"_journal_mode", "journal_mode"},
        {"_journal", "journal_mode"},      {"_synchronous", "synchronous"}, {"_sync", "synchronous"},
        {"_foreign_keys", "foreign_keys"}, {"_fk", "foreign_keys"},
    };
    std::string pragma_name, pragma_value;
    if (key == "_pragma") {
      size_t open = value.find('(');
      // For example, "_pragma=cache_size(-2000)" gives the name "cache_size" and the value
      // "-2000". An empty value fails at find('(') before back() is read.
      if (open == std::string_view::npos || value.back() != ')') return Fail(fmt::format("неверный параметр подключения {}", item));
      pragma_name = value.substr(0, open);
      pragma_value = value.substr(open + 1, value.size() - open - 2);
    } else if (auto alias = aliases.find(key); alias != aliases.end()) {
      pragma_name = alias->second;
      pragma_value = value;
    } else if (!key.empty() && key[0] == '_') {
      continue;  // another driver's option: nothing to do here
    } else {
      // Items kept for the URI are passed through unchanged, joined again with '&'.
      if (!uri_params.empty()) uri_params += '&';
      uri_params += item;
      continue;
    }
    if (!SafeWord(pragma_name) || !SafeWord(pragma_value))
      return Fail(fmt::format("неверный параметр подключения {}", item));
    std::string pragma = fmt::format("PRAGMA {} = {};", pragma_name, pragma_value);
    // The busy timeout goes first: a connection that switches to WAL without it fails
    // with "database is locked" while another connection opens.
    if (pragma_name == "busy_timeout") {
      // With several busy timeouts, the one listed last ends up first.
      options.pragmas.insert(options.pragmas.begin(), std::move(pragma));
    } else {
      options.pragmas.push_back(std::move(pragma));
    }
  }
  // Only URI parameters make the name a "file:" URI; the uri flag makes the opening honour it.
  if (uri_params.empty()) {
    options.filename = file;
  } else {
    options.filename = "file:" + PercentEncodePath(file) + "?" + uri_params;
    options.uri = true;
  }
  return options;
}

}  // namespace

Status Connect(const std::string& path) {
  ConfigureLibrary();
  auto options = ParseOptions(path);
  if (!options) return std::unexpected(Wrap("ошибка открытия базы данных", options.error()));
  auto db = std::make_shared<Database>(std::move(*options));
  int stage = 0;
  auto conn = db->OpenConnection(&stage);
  if (!conn) {
    return std::unexpected(
        Wrap(stage == 0 ? "ошибка открытия базы данных" : "ошибка настройки БД (PRAGMA)", conn.error()));
  }
  if (auto ping = (*conn)->Execute("SELECT 1"); !ping) return std::unexpected(Wrap("БД не отвечает на Ping", ping.error()));
  // The tested connection goes into the idle pool, so the first Acquire reuses it.
  db->Adopt(std::move(*conn));
  SetCurrentDatabase(std::move(db));
  LogStamped("STORAGE", "База данных подключена: " + path);
  return Ok();
}

void Disconnect() { SetCurrentDatabase(nullptr); }

// The checkpoint runs under the write mutex without BEGIN. A nonzero "busy" means the log could
// not be moved into the file completely. The handle is released even on failure, and the error is
// still returned.
Status Close() {
  if (!Connected()) return Ok();
  Status checkpointed = Ok();
  {
    WriteScope scope;
    if (auto begun = scope.Begin(false); !begun) {
      checkpointed = begun;
    } else if (auto rows = scope.conn().Select("PRAGMA wal_checkpoint(TRUNCATE)"); !rows) {
      checkpointed = std::unexpected(rows.error());
    } else if (!rows->empty() && ConvertID(Get(rows->front(), "busy")) != 0) {
      checkpointed = Fail("журнал записи не перенесён в базу данных полностью: база данных занята");
    }
  }
  Disconnect();
  if (checkpointed) LogStamped("STORAGE", "База данных закрыта.");
  return checkpointed;
}

bool Connected() { return CurrentDatabase() != nullptr; }

Status SqliteStorage::Connect(const std::string& path) { return storage::Connect(path); }
Status SqliteStorage::SyncSchema(const std::vector<ObjectMetadata>& objects) { return storage::SyncSchema(objects); }

}  // namespace vorn::storage
